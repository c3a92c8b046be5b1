/*
 * Finds the source's address, connects the engine driver to it and asks for a password if needed.
 * Run takes the address from the property bag or else broadcasts, and waits while the locator's
 * thread reports machines through Record; mutex_ guards what Record stores, and answered_ wakes
 * the wait. Connect installs the program first when the machine or the bag calls for it, then
 * tries without a typed password, then with up to two typed ones.
 */
#include "wizard/core/tasks/client_connection_task.h"

#include <algorithm>
#include <chrono>

#include "platform/com/com_error.h"
#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/tasks/remote_installation.h"
#include "wizard/driver/commands/connect_command.h"
#include "wizard/driver/kyv_driver_error.h"
#include "wizard/ui/grell_client_password_dlg.h"

namespace {

// "Failed to connect."
constexpr win::UINT kConnectFailed = 1012;
// "Incorrect Password.  Connection can not be established."
constexpr win::UINT kIncorrectPassword = 1057;
// "Unable to automatically find and connect to a source machine.  Confirm the source is started."
constexpr win::UINT kNoSource = 1115;
constexpr int kBroadcastDelay = 250;
constexpr std::int32_t kPasswordRefused = 7;
constexpr int kPasswordTries = 2;
constexpr std::int32_t kDefaultTimeout = 10;
constexpr std::int32_t kLongestTimeout = 60;
// How often the UI thread's own events are let through while waiting.
constexpr win::DWORD kPumpInterval = 50;

}  // namespace

// Manual reset: once set, the event stays set until Run resets it, so an answer that comes before
// the wait starts still ends the wait.
ClientConnectionTask::ClientConnectionTask()
    : answered_(win::CreateEvent(nullptr, true, false, nullptr)) {}

ClientConnectionTask::~ClientConnectionTask() {
  // The search has to end before the event is closed, because its callbacks set that event.
  Stop();
  win::CloseHandle(answered_);
}

// -1 gives 10000 milliseconds, 0 gives 1000, 30 gives 30000 and 90 gives 60000.
win::DWORD ClientConnectionTask::SearchTimeout(std::int32_t seconds) {
  const std::int32_t bounded =
      seconds < 0 ? kDefaultTimeout : std::clamp(seconds, 1, kLongestTimeout);
  return static_cast<win::DWORD>(bounded) * 1000;
}

void ClientConnectionTask::Record(const KYVMachineWrapper& machine, bool install_needed) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (found_)
    return;
  found_ = std::make_unique<KYVMachineWrapper>(machine);
  install_needed_ = install_needed;
  win::SetEvent(answered_);
}

void ClientConnectionTask::OnMachineFound(const KYVMachineWrapper& machine) {
  Record(machine, false);
}

void ClientConnectionTask::OnInstallNeeded(const KYVMachineWrapper& machine) {
  Record(machine, true);
}

void ClientConnectionTask::WaitForAnswer(win::DWORD milliseconds) {
  // The end is fixed once, so messages that cut a wait short do not lengthen the search.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    ui::ProcessPendingEvents();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return;
    // With 120 milliseconds left and no messages, the waits last about 50, 50 and 20; each round
    // lets the UI events through first.
    const win::DWORD step =
        std::min<win::DWORD>(static_cast<win::DWORD>(left.count()), kPumpInterval);
    // The event answers WAIT_OBJECT_0; arriving messages give the value after it and lead to
    // another round, which handles them.
    if (win::MsgWaitForMultipleObjects(1, &answered_, false, step, win::QS_ALLINPUT) ==
        win::WAIT_OBJECT_0)
      return;
  }
}

bool ClientConnectionTask::Run() {
  const ValuePropertyManager* bag = GetState()->GetPropertyBag();
  std::string address;
  bool searched = false;
  if (bag_properties::Has(bag, bag_properties::kIpAddress)) {
    address = bag_properties::GetText(bag, bag_properties::kIpAddress);
  } else {
    searched = true;
    OptionsAccessor& options = GrellOptionsManager::GetInstance();
    const std::int32_t version = options.GetInteger("NetworkVersion");
    const std::int32_t port = options.GetInteger("UDP Port");
    const win::DWORD timeout =
        SearchTimeout(options.GetInteger("First Connectable Machine Timeout"));
    {
      // Clears the answer of an earlier run, which would otherwise end the wait at once and keep
      // the new answer out, since Record holds on to the first.
      std::lock_guard<std::mutex> guard(mutex_);
      found_.reset();
      win::ResetEvent(answered_);
    }
    try {
      if (FindMachines(port, version, kBroadcastDelay))
        WaitForAnswer(timeout);
    } catch (const win::_com_error&) {
      // The search could not start (the port is taken, say): no machine answers.
    }
    // Called before the lock is taken, so a callback still inside Record can get mutex_ and
    // finish.
    Stop();
    std::lock_guard<std::mutex> guard(mutex_);
    if (found_)
      address = found_->GetAddress();
  }
  if (!address.empty() && Connect(address))
    return true;
  // Only a search that led to no connection goes back to the source page; with an address from the
  // bag, the message set by Connect stands.
  if (searched) {
    SetMessage(LoadResourceString(kNoSource));
    if (GrellUICommandManager* commands = GetState()->GetUICommandManager())
      commands->Execute("SelectSourcePage");
  }
  return false;
}

bool ClientConnectionTask::Connect(const std::string& address) {
  const KYVEngineDriverPtr driver = GetState()->GetEngineDriver();
  bool install_needed = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    install_needed = install_needed_;
  }
  if (install_needed ||
      bag_properties::GetBoolean(GetState()->GetPropertyBag(), bag_properties::kDynamicInstall)) {
    if (!RunRemoteInstallation(address, mfc::AfxGetMainWnd())) {
      SetMessage(std::string());
      return false;
    }
  }
  ConnectCommand connect(driver, address, EncryptedString());
  bool result = connect.Execute(true);
  if (!driver || !driver->HasError())
    return result;
  if (driver->GetError(ErrorTranslator()) != kPasswordRefused) {
    SetMessage(LoadResourceString(kConnectFailed));
    return result;
  }
  const OptionsAccessor& options = GrellOptionsManager::GetInstance();
  // count numbers the failed prompts: the first prompt is kFirstRequest, the second
  // kAfterWrongPassword, and when that fails too, count reaches 2 and the warning ends the loop.
  // Dismissing a prompt ends it without the warning.
  for (int count = 0; !result;) {
    GrellClientPasswordDlg prompt(count > 0 ? GrellClientPasswordDlg::kAfterWrongPassword
                                            : GrellClientPasswordDlg::kFirstRequest,
                                  mfc::AfxGetMainWnd());
    if (prompt.DoModal() != win::IDOK)
      return false;
    connect.SetPassword(
        EncryptedString(prompt.GetPassword(), options.GetCipher(), options.GetKey()));
    result = connect.Execute(true);
    if (++count >= kPasswordTries && !result) {
      mfc::AfxMessageBox(kIncorrectPassword, win::MB_ICONWARNING, kIncorrectPassword);
      break;
    }
  }
  return result;
}
