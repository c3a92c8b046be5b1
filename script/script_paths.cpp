#include "script/script_paths.h"

namespace script {

std::string JoinScriptPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\')
    return folder + name;
  return folder + "\\" + name;
}

bool IsAbsoluteScriptPath(const std::string& path) {
  return (path.size() > 1 && path[1] == ':') || (!path.empty() && path[0] == '\\') ||
         (path.size() > 1 && path[1] == '\\');
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ProgramName(const std::string& script_name) {
  std::string name = FileNamePart(script_name);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.resize(dot);
  return name;
}

std::string MakeCompiledName(const std::string& script_name, const std::string& compiled_name) {
  if (!compiled_name.empty())
    return compiled_name;
  return ProgramName(script_name) + "." + kCompiledExtension;
}

std::string MakeSourcePath(const std::string& script_folder, const std::string& script_name) {
  std::string path = script_name;
  if (FileNamePart(path).find('.') == std::string::npos)
    path += std::string(".") + kSourceExtension;
  if (!IsAbsoluteScriptPath(path) && !script_folder.empty())
    return JoinScriptPath(script_folder, path);
  return path;
}

}  // namespace script
