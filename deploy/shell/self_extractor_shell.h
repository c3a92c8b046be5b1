// The program at the front of every self-extracting file: it extracts the entries the payload
// marks into a folder and runs the payload's programs one after the other, resuming the list
// after a restart of Windows through RunOnce values and removing the folder when it is done.
#ifndef DEPLOY_SHELL_SELF_EXTRACTOR_SHELL_H_
#define DEPLOY_SHELL_SELF_EXTRACTOR_SHELL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "deploy/shell/shell_command_line.h"
#include "platform/win/types.h"

namespace extractorshell {

class SelfExtractorShell {
 public:
  // `command_line`: the program's arguments without its own path; `module_path`: the program's
  // own path, the self-extracting file unless "/SFXReStart" names another.
  SelfExtractorShell(std::string command_line, std::string module_path);
  SelfExtractorShell(const SelfExtractorShell&) = delete;
  SelfExtractorShell& operator=(const SelfExtractorShell&) = delete;
  virtual ~SelfExtractorShell();

  // Extracts the payload into the extraction folder (worker thread); false, with the shell no
  // longer usable, after an error box.
  virtual bool Extract();
  // Runs the program list from the current step; false when the shell is not usable or a
  // program could not be launched.
  virtual bool RunPrograms();
  virtual bool ParseCommandLine();
  // The handle the step waits on, or null when the program did not start.
  virtual win::HANDLE LaunchProgram(const std::string& program, const std::string& arguments);
  // Waits on `handle`, and when the step's program is another process, until either ends.
  virtual void WaitForProgram(win::HANDLE handle);
  virtual void CleanUp(win::HKEY run_once);

  bool IsRestarted() const { return command_line_.IsRestarted(); }
  // A restarted copy waits until the process that started it has let go of the instance mutex.
  void WaitForPreviousInstance();
  // False when another shell holds the mutex already.
  bool CreateInstanceMutex();
  void ReleaseInstanceMutex();
  // Finds this file and parses the switches; false when the shell has nothing more to do here
  // (it restarted itself from a copy, or the restart path was unusable).
  bool Prepare();

  const std::string& GetThisFile() const { return this_file_; }
  const std::string& GetExtractionFolder() const { return extraction_folder_; }
  std::size_t GetCurrentStep() const { return current_step_; }
  bool IsUsable() const { return usable_; }

 protected:
  // Launches through the shell's default verb: `program` in the extraction folder.
  win::HANDLE LaunchThroughShell(const std::string& program, const std::string& arguments);

 private:
  bool IsOnRemovableMedia() const;
  void RestartFromCopy();
  void ParseRunOnceIndex();
  void ParseTempFolder();
  bool WriteCleanupValue(win::HKEY run_once);
  bool DeleteExtractionFolder();
  void CloseLaunchedProcess();

  ShellCommandLine command_line_;
  std::string module_path_;
  std::string extraction_folder_;
  std::string this_file_;
  std::vector<std::string> programs_;
  std::vector<std::string> arguments_;
  std::size_t current_step_ = 0;
  bool usable_ = true;
  bool automatic_cleanup_ = false;
  bool leave_last_running_ = false;
  bool launch_failed_ = false;
  win::HANDLE instance_mutex_ = nullptr;
  // The process of the step being run; null when it did not start.
  win::HANDLE launched_process_ = nullptr;
};

// The shell of KYV files: the library installer's step waits for its completion signal.
class KYVExtractorShell : public SelfExtractorShell {
 public:
  using SelfExtractorShell::SelfExtractorShell;

  win::HANDLE LaunchProgram(const std::string& program, const std::string& arguments) override;
};

// The program's whole run, from the instance check to the last program: the exit code.
int RunExtractorShell(const std::string& command_line, const std::string& module_path);

}  // namespace extractorshell

#endif  // DEPLOY_SHELL_SELF_EXTRACTOR_SHELL_H_
