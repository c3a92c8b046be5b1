/*
 * Checks a caller's arguments, runs at most one connecting or waiting operation and passes its
 * states on as COM events. Connect and Wait take the lock, ask IsIdle to clear away a finished
 * operation and hand a new one to Start. The single status object is reused from operation to
 * operation, so a new one may be built only after IsIdle has returned true. States arrive through
 * StateUpdate on the worker's thread, without the lock.
 */
#include "deploy/remotesetup/component/dynamic_install.h"

#include <cctype>
#include <optional>
#include <string>
#include <utility>

#include "deploy/remotesetup/client/dynamic_client_connection.h"
#include "deploy/remotesetup/component/remote_install_logs.h"
#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/receive_paths.h"
#include "deploy/remotesetup/protocol/remote_setup_network.h"
#include "deploy/remotesetup/server/dynamic_server_connection.h"
#include "engine/network/network_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/net/machine_network.h"
#include "platform/win/files.h"

namespace {

// A host name: dot-separated labels of letters, digits and hyphens, none empty, longer than 63
// characters or starting or ending with a hyphen; not all digits and dots (that is an address).
bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > 253)
    return false;
  bool only_digits = true;
  std::size_t label_start = 0;
  // Runs one step past the end so that the last label is checked like the others. "pc-a.lan" gives
  // lengths 4 and 3; "pc." ends with an empty label and is refused. The test for length 0 comes
  // first, so the hyphen tests only read characters inside a label.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      const std::size_t length = i - label_start;
      if (length == 0 || length > 63 || text[label_start] == '-' || text[i - 1] == '-')
        return false;
      label_start = i + 1;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '-')
      return false;
    if (!std::isdigit(c))
      only_digits = false;
  }
  return !only_digits;
}

bool IsInstallAddress(const std::string& address) {
  return win::net::ParseDotted(address).has_value() || IsHostName(address);
}

bool IsExistingFile(const std::string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES &&
         (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A null BSTR counts as an empty string, and nullopt is left for text that BstrToAnsi cannot
// convert. Connect therefore accepts a null command line but refuses a null address, because an
// empty one is no host name.
std::optional<std::string> Text(win::BSTR text) {
  return text ? win::BstrToAnsi(text) : std::optional<std::string>(std::string());
}

}  // namespace

// IUnknown and IDispatch are both answered through IDynamicInstall, so the object keeps one
// identity. IMarshal goes to the aggregated free-threaded marshaler, and the empty entry ends the
// table.
const win::InterfaceEntry* DynamicInstall::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<DynamicInstall, win::IUnknown, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstall, win::IDispatch, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstall, IDynamicInstall>(),
      win::InterfaceEntryOf<DynamicInstall, win::IConnectionPointContainer>(),
      win::AggregateEntryOf<DynamicInstall, win::IMarshal, &DynamicInstall::marshaler_>(),
      {}};
  return map;
}

DynamicInstall::DynamicInstall() : events_(this, _IDynamicInstallEvents::kIid) {
  AddConnectionPoint(&events_);
}

DynamicInstall::~DynamicInstall() = default;

win::HRESULT DynamicInstall::FinalConstruct() {
  logs_ = std::make_unique<RemoteInstallLogs>();
  InstallRemoteSetupNetwork();
  // The result is kept so that FinalRelease gives the network manager back only if it was acquired
  // here.
  network_acquired_ = InitializeNetworkManager();
  status_ = StatusPtr(new Status(0, 100));
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void DynamicInstall::FinalRelease() {
  std::unique_ptr<DynamicConnection> operation;
  {
    std::lock_guard lock(lock_);
    if (status_)
      status_->SetCancelled(true);
    if (operation_)
      operation_->Cancel();
    // Moved out under the lock, so a call that comes in from a sink meanwhile finds no operation
    // to touch.
    operation = std::move(operation_);
  }
  // Waited for without the lock: its last states may still reach a sink that calls back.
  if (operation)
    operation->Finish();
  // The operation is destroyed before the network manager and the logs are let go.
  operation.reset();
  if (network_acquired_)
    ReleaseNetworkManager();
  network_acquired_ = false;
  logs_.reset();
  marshaler_ = nullptr;
}

bool DynamicInstall::IsIdle() {
  if (!operation_)
    return true;
  if (!status_->IsFinished())
    return false;
  // Its thread has marked the status finished as its last step.
  operation_->Finish();
  // The status alone does not make the object idle: Finish has to come before the operation is
  // deleted.
  operation_.reset();
  return true;
}

win::HRESULT DynamicInstall::Start(std::unique_ptr<DynamicConnection> operation,
                                   win::LONG* last_error) {
  // A failed operation is deleted when this function returns and `operation_` stays empty, so the
  // next call finds the object idle.
  if (!operation->Initialize() || !operation->StartThread()) {
    operation->Finish();
    *last_error = win::E_FAIL;
    return win::E_FAIL;
  }
  operation_ = std::move(operation);
  *last_error = 0;
  return win::S_OK;
}

win::HRESULT DynamicInstall::Connect(win::SHORT port,
                                     win::LONG network_version,
                                     win::BSTR address,
                                     win::BSTR launch_file,
                                     win::BSTR command_line,
                                     win::LONG* last_error) {
  if (!last_error)
    return win::E_INVALIDARG;
  const std::optional<std::string> address_text = Text(address);
  const std::optional<std::string> launch_text = Text(launch_file);
  const std::optional<std::string> command_text = Text(command_line);
  if (!address_text || !launch_text || !command_text || !IsInstallAddress(*address_text) ||
      !IsExistingFile(*launch_text)) {
    *last_error = win::E_INVALIDARG;
    return win::E_INVALIDARG;
  }
  // The arguments are checked before the lock is taken, so a bad call gets E_INVALIDARG even while
  // an operation runs.
  std::lock_guard lock(lock_);
  if (!IsIdle()) {
    *last_error = win::E_ACCESSDENIED;
    return win::E_ACCESSDENIED;
  }
  // The operation's constructor already configures the network with this port and version, so it
  // must not run before the idle check. The cast restores ports above 32767, which a SHORT carries
  // as negative numbers: -25536 becomes 40000.
  return Start(std::make_unique<DynamicClientConnection>(
                   this, status_, static_cast<std::uint16_t>(port), network_version,
                   DynamicInstallInformation(*launch_text, *command_text), *address_text),
               last_error);
}

win::HRESULT DynamicInstall::Wait(win::SHORT port,
                                  win::LONG network_version,
                                  win::LONG* last_error) {
  if (!last_error)
    return win::E_INVALIDARG;
  std::lock_guard lock(lock_);
  if (!IsIdle()) {
    *last_error = win::E_ACCESSDENIED;
    return win::E_ACCESSDENIED;
  }
  return Start(
      std::make_unique<DynamicServerConnection>(this, status_, static_cast<std::uint16_t>(port),
                                                network_version, GetReceiveFolder()),
      last_error);
}

// More than a query: through IsIdle it also deletes a finished operation. The answer is 1 as well
// when none was ever started.
win::HRESULT DynamicInstall::IsFinished(win::LONG* finished) {
  if (!finished)
    return win::E_INVALIDARG;
  std::lock_guard lock(lock_);
  *finished = IsIdle() ? 1 : 0;
  return win::S_OK;
}

win::HRESULT DynamicInstall::Cancel() {
  std::lock_guard lock(lock_);
  // Only asks the operation to stop and does not wait for it; the object stays busy until the
  // worker has marked the status finished.
  if (operation_) {
    status_->SetCancelled(true);
    operation_->Cancel();
  }
  return win::S_OK;
}

// Takes no lock, so a sink can call Cancel or IsFinished from inside the event.
void DynamicInstall::StateUpdate(win::LONG state, win::LONG error) {
  win::VARIANT arguments[2];
  // DISPPARAMS order: the last argument first.
  win::VariantInit(&arguments[0]);
  arguments[0].vt = win::VT_I4;
  arguments[0].lVal = error;
  win::VariantInit(&arguments[1]);
  arguments[1].vt = win::VT_I4;
  arguments[1].lVal = state;
  events_.FireInvoke(kStateUpdateEvent, arguments, 2);
}
