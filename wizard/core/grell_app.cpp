/*
 * Keeps the program's current engine driver in step with the objects that use it. A new driver
 * goes through one method, which hands the same pointer to the options accessor and the state
 * before the UI command runs. Resetting and destruction both cancel the old driver first.
 */
#include "wizard/core/grell_app.h"

#include "platform/ui/property_sheet.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_pre_processing.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/requests/path_requests.h"

namespace {

CGrellApp* the_app = nullptr;

}  // namespace

CGrellApp::CGrellApp(const std::string& program_folder)
    : commands_(std::make_unique<GrellUICommandManager>()),
      bag_(std::make_unique<ValuePropertyManager>()),
      program_folder_(program_folder),
      state_(new GrellState(bag_.get(), commands_.get())) {
  the_app = this;
}

CGrellApp::~CGrellApp() {
  // Queued tasks can hold references to the state, and the state has plain pointers to the bag and
  // the commands, so tasks and state go before those members do.
  task_runner_.Clear();
  state_ = GrellStatePtr();
  CancelDriver();
  if (the_app == this)
    the_app = nullptr;
}

CGrellApp* CGrellApp::GetApp() {
  return the_app;
}

void CGrellApp::AttachEngineDriver(const KYVEngineDriverPtr& driver) {
  if (driver_ != driver)
    driver_ = driver;
  if (driver_)
    driver_->Send(KYVEngineRequestPackagePtr(new SetInstallPathRequest(program_folder_)));
  else
    driver_ = KYVEngineDriverPtr(new KYVEngineDriver(KYVEngineDriver::kDefaultName));
  GrellOptionsManager::GetInstance().SetEngineDriver(driver_);
  state_->SetEngineDriver(driver_);
  commands_->Execute("NotifyDisconnect");
}

// The empty command line names no mode, so Run falls back on the stored switch.
void CGrellApp::ResetMigration() {
  CancelDriver();
  AttachEngineDriver(KYVEngineDriverPtr());
  // A missing template shows its message; the default driver then stays.
  GrellPreProcessing(std::string(), bag_.get(), &task_runner_).Run();
  GrellOptionsManager::GetInstance().SetPassword(EncryptedString());
}

void CGrellApp::CancelDriver() {
  if (!driver_)
    return;
  CancelCommand(driver_).Execute(true);
  // After the swap driver_ is already null when the local reference is released at the end of the
  // scope.
  KYVEngineDriverPtr dropped;
  std::swap(dropped, driver_);
}
