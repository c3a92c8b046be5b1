// Finds the extractor shell program before a self-extracting file is made: the "Shell" of the
// KYV ini file's [Main] section, relative to the install folder, by default ExtractorShell.exe.
#ifndef ENGINE_KYVFILE_SELF_EXTRACTOR_LOCATOR_PROCESS_H_
#define ENGINE_KYVFILE_SELF_EXTRACTOR_LOCATOR_PROCESS_H_

#include <cstdint>
#include <string>

#include "shared/process/exec_status_process.h"

class SelfExtractorLocatorProcess : public ExecStatusProcess {
 public:
  SelfExtractorLocatorProcess(int mode, const StatusPtr& status);

  bool Initialize() override;
  // Whether the shell was found; a missing shell is written to the event log.
  bool Execute() override;
  void Finish() override;

  bool IsFound() const { return found_; }
  const std::string& GetShellPath() const { return shell_path_; }
  std::uint64_t GetShellSize() const { return shell_size_; }

 private:
  bool found_ = false;
  std::string shell_path_;
  std::uint64_t shell_size_ = 0;
};

#endif  // ENGINE_KYVFILE_SELF_EXTRACTOR_LOCATOR_PROCESS_H_
