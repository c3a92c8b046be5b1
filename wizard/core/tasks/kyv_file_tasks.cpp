/*
 * Each task takes the file name from the property bag, runs one driver command on it and turns the
 * command's result into its own. A failed command leaves a message for the user; a missing name
 * fails the task before the engine is asked and sets no message.
 */
#include "wizard/core/tasks/kyv_file_tasks.h"

#include "shared/crypto/encrypted_data.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/commands/kyv_file_commands.h"

namespace {

// "Failed to load the KYV file: "%s"", "Failed to create the KYV file: "%s"".
constexpr win::UINT kLoadFailed = 1128;
constexpr win::UINT kCreateFailed = 1136;

}  // namespace

bool ApplyKYVFileTask::Run() {
  const std::string file =
      bag_properties::GetText(GetState()->GetPropertyBag(), bag_properties::kKYVFileName);
  if (file.empty())
    return false;
  const KYVEngineDriverPtr driver = GetState()->GetEngineDriver();
  if (LoadKYVFileCommand(driver, file, EncryptedString()).Execute(true)) {
    GrellOptionsManager::GetInstance().ClearCache();
    return true;
  }
  SetMessage(FormatString(kLoadFailed, GetStatusErrorText().c_str()));
  return false;
}

bool CreateKYVTask::Run() {
  const std::string file =
      bag_properties::GetText(GetState()->GetPropertyBag(), bag_properties::kKYVFileName);
  if (file.empty())
    return false;
  const KYVEngineDriverPtr driver = GetState()->GetEngineDriver();
  CreateKYVFileDriverCommand create(driver, file, std::string(), EncryptedString());
  // ModifyKYVTask shares this whole method and differs only in what Modifies answers; the command
  // has to be told before it executes.
  create.SetModify(Modifies());
  if (create.Execute(true))
    return true;
  SetMessage(FormatString(kCreateFailed, GetStatusErrorText().c_str()));
  return false;
}
