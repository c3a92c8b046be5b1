/*
 * Checks that the extractor shell can be opened and measures it, so that a caller can learn this
 * before building on it. Execute leaves the answer in the path, size and found flag, which the
 * getters return; they mean nothing until it has run.
 */
#include "engine/kyvfile/self_extractor_locator_process.h"

#include "engine/kyvfile/self_extractor_adding_generic_files_process.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "shared/files/default_file_names.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/ini_value.h"

namespace {

constexpr char kShellNotFoundLine[] =
    "Can not create self-extracting file because a required file cannot be found in the "
    "specified location: ";

}  // namespace

SelfExtractorLocatorProcess::SelfExtractorLocatorProcess(int mode, const StatusPtr& status)
    : ExecStatusProcess(mode, status) {}

bool SelfExtractorLocatorProcess::Initialize() {
  return ExecStatusProcess::Initialize();
}

void SelfExtractorLocatorProcess::Finish() {
  ExecStatusProcess::Finish();
}

bool SelfExtractorLocatorProcess::Execute() {
  ExecStatusProcess::Execute();
  const std::string shell =
      IniValue(FilePath(GetSelfExtractorIniPath()), "Main", "Shell").GetString();
  shell_path_ = DefaultFileNames::GetInstance().MakePath(shell, "ExtractorShell.exe", "exe",
                                                         DefaultFileNames::kInstallFolder, true);
  // Cleared first so that a second run does not keep the result of an earlier one.
  found_ = false;
  shell_size_ = 0;
  mfc::CFile file;
  if (file.Open(shell_path_, mfc::CFile::modeRead | mfc::CFile::shareDenyNone)) {
    try {
      // The length is read before found_ is set: if GetLength throws, the shell counts as not
      // found and its size stays 0.
      shell_size_ = file.GetLength();
      found_ = true;
    } catch (const mfc::CException&) {
      found_ = false;
    }
  }
  if (!found_) {
    if (LogManager* logs = LogManager::GetInstance())
      logs->GetEventLog().Write(kShellNotFoundLine + shell_path_, 0);
  }
  // Finished is set for a missing shell too; only succeeded_ and the return value tell the two
  // outcomes apart.
  GetStatus()->SetFinished(true);
  succeeded_ = found_;
  return found_;
}
