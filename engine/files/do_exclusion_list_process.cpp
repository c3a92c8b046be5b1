/*
 * Loads up to three exclusion lists into an executor, each from a file named by an option. Execute
 * does the work once per executor, guarded by a flag that lives in the executor and not in this
 * process, so a second process on the same executor skips the reading. GetListPath turns an option
 * into a path and tells whether there is anything to read.
 */
#include "engine/files/do_exclusion_list_process.h"

#include "engine/executor/executor_thread.h"
#include "engine/files/exclusion_list_file.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/engine_strings.h"
#include "shared/paths/file_path.h"
#include "shared/paths/install_path.h"

DoExclusionListProcess::DoExclusionListProcess(ExecutorThread& executor, const StatusPtr& status)
    : ExecStatusProcess(4, status), executor_(executor) {}

bool DoExclusionListProcess::Initialize() {
  return ExecStatusProcess::Initialize();
}

bool DoExclusionListProcess::Execute() {
  ExecStatusProcess::Execute();
  Status& status = *GetStatus();
  if (!executor_.AreExclusionListsRead()) {
    status.SetStatusLabelText(LoadEngineString(kReadingExclusionListString));
    FilePath path;
    if (GetListPath(option_names::kExclusionListPath, path))
      FileExclusionListFile(&executor_, path).Run(status);
    if (GetListPath(option_names::kRegistryExclusionListPath, path))
      RegistryExclusionListfile(&executor_, path).Run(status);
    if (GetListPath(option_names::kNonRegisterExclusionList, path))
      NonRegisterFilesExclusionList(&executor_, path).Run(status);
    // Set even when no option named a file, so the options are not looked up again for this
    // executor.
    executor_.SetExclusionListsRead(true);
  }
  succeeded_ = !status.IsCancelled();
  status.SetFinished(true);
  return succeeded_;
}

void DoExclusionListProcess::Finish() {
  ExecStatusProcess::Finish();
}

bool DoExclusionListProcess::GetListPath(const std::string& option, FilePath& path) {
  OptionsManager* options = OptionsManager::GetInstance();
  // The path is overwritten in any case, so the variable Execute reuses for all three lists never
  // keeps the previous list's file. A missing options manager counts as an empty option.
  path = FilePath(options ? options->GetStringOption(option) : std::string());
  if (!path.IsEmpty() && !path.HasRemainder())
    path = FilePath(FilePath(InstallPath::GetInstance().GetPath()), path.GetString());
  return !path.IsEmpty();
}
