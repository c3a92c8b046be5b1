// The texts of one step of the shell's run list: the program's path and arguments, the RunOnce
// command that resumes the list after a restart, and the command that removes the folder.
#ifndef DEPLOY_SHELL_RUN_STEP_H_
#define DEPLOY_SHELL_RUN_STEP_H_

#include <cstddef>
#include <string>

namespace extractorshell {

// Folders of the machine the step texts refer to.
struct ShellFolders {
  std::string this_file;   // the self-extracting file whose payload is read
  std::string extraction;  // where the payload lands and the programs run
  std::string windows;     // the Windows folder, without a trailing backslash
  std::string system;      // the system folder, without a trailing backslash
};

// The library installer's program, relative to the extraction folder: after a restart it runs
// again instead of the list resuming behind it.
inline constexpr char kLibraryInstaller[] = "Self Extractor Files\\LibInst\\Setup.exe";

// Replaces "%ThisFile%", "%TempDir%" and "%WinDir%" in a step's arguments.
std::string ReplacePlaceholders(std::string arguments, const ShellFolders& folders);

// A program path without ":" is taken relative to the extraction folder.
std::string ResolveProgram(const std::string& program, const ShellFolders& folders);

// The step a restart resumes at: the library installer's own step, else the next one.
std::size_t ResumeIndex(const std::string& resolved_program,
                        std::size_t step,
                        const ShellFolders& folders);

// The "PickupSFX" command: this file (quoted, so a path with blanks resumes), the step and the
// extraction folder, then the passed-on arguments.
std::string ResumeCommand(std::size_t resume_index,
                          const ShellFolders& folders,
                          const std::string& passed_on);

// The "CleanupSFX" command that removes the extraction folder at the next start of Windows.
std::string CleanupCommand(bool windows_9x, const ShellFolders& folders);

// Whether a folder handed over by "/SFXTemp" may be used: below the temporary or Windows folder,
// no ".." component, and none of the characters a command interpreter gives a meaning to, so that
// the clean-up command removes that folder and does nothing else.
bool IsAcceptedExtractionFolder(const std::string& folder,
                                const std::string& temp_folder,
                                const std::string& windows_folder);

}  // namespace extractorshell

#endif  // DEPLOY_SHELL_RUN_STEP_H_
