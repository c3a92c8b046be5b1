// How a script's name and folders become file paths.
#ifndef SCRIPT_SCRIPT_PATHS_H_
#define SCRIPT_SCRIPT_PATHS_H_

#include <string>

namespace script {

inline constexpr char kSourceExtension[] = "script";
inline constexpr char kCompiledExtension[] = "kyvsym";

// The folder, "\" unless the folder is empty or already ends in one, then the name.
std::string JoinScriptPath(const std::string& folder, const std::string& name);
// A drive path ("C:...") or a path starting with "\" (rooted or UNC).
bool IsAbsoluteScriptPath(const std::string& path);
// The part after the last "\".
std::string FileNamePart(const std::string& path);
// The file name without its last extension: the program's name.
std::string ProgramName(const std::string& script_name);

// The explicit compiled name, else the script's file name with the extension "kyvsym".
std::string MakeCompiledName(const std::string& script_name, const std::string& compiled_name);
// The script name with "script" appended when its file name has no extension, under the script
// folder unless it is absolute.
std::string MakeSourcePath(const std::string& script_folder, const std::string& script_name);

}  // namespace script

#endif  // SCRIPT_SCRIPT_PATHS_H_
