/*
 * Turns one run list step into the strings the shell launches or stores, and judges a folder
 * handed over on the command line. The program path comes from ResolveProgram and feeds
 * ResumeIndex, whose number ResumeCommand writes into the restart command. The functions keep no
 * state between calls; everything they know of the machine arrives in ShellFolders or as
 * arguments.
 */
#include "deploy/shell/run_step.h"

#include "shared/errors/string_utility.h"
#include "shared/paths/confined_path.h"

namespace extractorshell {

namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` cannot loop
  // forever. `from` must not be empty.
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

std::string WithoutTrailingSlash(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
    folder.pop_back();
  return folder;
}

// Whether `folder` lies strictly below `parent`, compared without regard to case.
bool IsBelow(const std::string& folder, const std::string& parent) {
  const std::string base = WithoutTrailingSlash(parent);
  // With the parent "C:\Temp" (7 characters), "C:\Temp\Extract1" has its backslash at index 7 and
  // passes, while "C:\Temp22" has a "2" there and fails.
  if (base.empty() || folder.size() <= base.size() + 1 || folder[base.size()] != '\\')
    return false;
  if (StringUtility::CompareNoCase(std::string_view(folder).substr(0, base.size()), base) != 0)
    return false;
  return IsConfinedRelativePath(WithoutTrailingSlash(folder.substr(base.size() + 1)));
}

}  // namespace

std::string ReplacePlaceholders(std::string arguments, const ShellFolders& folders) {
  ReplaceAll(&arguments, "%ThisFile%", folders.this_file);
  ReplaceAll(&arguments, "%TempDir%", folders.extraction);
  ReplaceAll(&arguments, "%WinDir%", folders.windows);
  return arguments;
}

std::string ResolveProgram(const std::string& program, const ShellFolders& folders) {
  if (program.find(':') != std::string::npos)
    return program;
  return folders.extraction + "\\" + program;
}

std::size_t ResumeIndex(const std::string& resolved_program,
                        std::size_t step,
                        const ShellFolders& folders) {
  const std::string installer = folders.extraction + "\\" + kLibraryInstaller;
  return StringUtility::CompareNoCase(resolved_program, installer) == 0 ? step : step + 1;
}

std::string ResumeCommand(std::size_t resume_index,
                          const ShellFolders& folders,
                          const std::string& passed_on) {
  // The switches stand in the order ShellCommandLine takes them, the step before the folder: step
  // 2 gives "/SFXRunOnce2 /SFXTemp" and the quoted folder.
  std::string command = "\"" + folders.this_file + "\" /SFXRunOnce" + std::to_string(resume_index) +
                        " /SFXTemp \"" + folders.extraction + "\"";
  if (!passed_on.empty())
    command += " " + passed_on;
  return command;
}

std::string CleanupCommand(bool windows_9x, const ShellFolders& folders) {
  if (windows_9x)
    return WithoutTrailingSlash(folders.windows) + "\\command.com /C deltree /Y \"" +
           folders.extraction + "\"";
  return WithoutTrailingSlash(folders.system) + "\\cmd.exe /D /C rmdir /S /Q \"" +
         folders.extraction + "\"";
}

bool IsAcceptedExtractionFolder(const std::string& folder,
                                const std::string& temp_folder,
                                const std::string& windows_folder) {
  // CleanupCommand puts the folder between quotes, so a quote inside it would end the argument
  // early.
  if (folder.find_first_of("\"%&|<>^") != std::string::npos)
    return false;
  return IsBelow(folder, temp_folder) || IsBelow(folder, windows_folder);
}

}  // namespace extractorshell
