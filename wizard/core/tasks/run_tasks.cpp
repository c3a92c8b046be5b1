#include "wizard/core/tasks/run_tasks.h"

#include "platform/ui/app.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/commands/migration_commands.h"

namespace {

// "Unable to load template file %s.  ".
constexpr win::UINT kTemplateFailed = 1103;
// "Failed to undo the migration: "%s"".
constexpr win::UINT kUndoFailed = 1137;

}  // namespace

bool LoadTemplateTask::Run() {
  const std::string file =
      bag_properties::GetText(GetState()->GetPropertyBag(), bag_properties::kTemplateFileName);
  if (file.empty())
    return false;
  if (LoadTemplateCommand(GetState()->GetEngineDriver(), file).Execute(true)) {
    GrellOptionsManager::GetInstance().ClearCache();
    return true;
  }
  mfc::AfxMessageBox(FormatString(kTemplateFailed, file.c_str()).c_str(), win::MB_ICONWARNING);
  return false;
}

bool UndoTask::Run() {
  const std::string file =
      bag_properties::GetText(GetState()->GetPropertyBag(), bag_properties::kUndoFileName);
  if (file.empty())
    return false;
  const KYVEngineDriverPtr driver = GetState()->GetEngineDriver();
  // The engine answers a failed undo as a done one; its status tells them apart.
  const StatusPtr status = driver ? driver->GetStatus() : StatusPtr();
  if (UndoKYVDriverCommand(driver, file).Execute(true) && !(status && status->GetErrorCode()))
    return true;
  SetMessage(FormatString(kUndoFailed, GetStatusErrorText().c_str()));
  return false;
}
