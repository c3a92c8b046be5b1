/*
 * Holds the common way to stop a run and to merge a loaded template.
 */
#include "engine/request/migration/run_steps.h"

#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree_merger_process.h"

bool StopRun(const StatusPtr& status, win::DWORD error) {
  // The first error wins: if 5 is recorded, a later 1223 changes nothing.
  if (error && !status->HasError())
    status->SetErrorCode(error);
  status->SetCancelled(true);
  return false;
}

void MergeTemplate(ExecutorThread& executor,
                   const std::string& template_path,
                   const StatusPtr& status) {
  OptionsManager::GetInstance()->SetStringOption(option_names::kLastTemplate, template_path, false);
  // The merger is given no path, so the template must be loaded beforehand.
  SettingsTreeMergerProcess(executor, status->CreateChildStatus(false)).Merge();
}
