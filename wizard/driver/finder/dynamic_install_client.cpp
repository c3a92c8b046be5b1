/*
 * Wraps an in-process COM object and its event connection. DynamicInstallWrapper converts strings
 * to BSTRs for one call, keeps the error value that the call wrote and turns failure codes into
 * _com_error. DynamicInstallEvent takes the wrapper's IUnknown, advises a sink on it and routes
 * matching events to the virtual StateUpdate, which a derived class overrides. The connection
 * holds its own reference to the installer, so it can be undone after the wrapper is gone.
 */
#include "wizard/driver/finder/dynamic_install_client.h"

#include "deploy/remotesetup/remote_setup_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"

namespace {

win::HRESULT Check(win::HRESULT result) {
  if (win::FAILED(result))
    win::_com_issue_error(result);
  return result;
}

// The two VT_I4 arguments of StateUpdate, which arrive last first.
bool StateArguments(const win::DISPPARAMS* params, win::LONG& state, win::LONG& error) {
  if (!params || params->cArgs < 2 || params->rgvarg[0].vt != win::VT_I4 ||
      params->rgvarg[1].vt != win::VT_I4)
    return false;
  // StateUpdate(3, 0) arrives with rgvarg[1] = 3, the state, and rgvarg[0] = 0, the error.
  state = params->rgvarg[1].lVal;
  error = params->rgvarg[0].lVal;
  return true;
}

}  // namespace

DynamicInstallWrapper::DynamicInstallWrapper() {
  // A failure here raises nothing: install_ stays null, which IsValid shows and Installer turns
  // into E_POINTER.
  win::CoCreateInstance(CLSID_DynamicInstall, nullptr, win::CLSCTX_INPROC_SERVER,
                        IDynamicInstall::kIid, install_.ReleaseAndGetVoidAddressOf());
}

DynamicInstallWrapper::~DynamicInstallWrapper() = default;
// A copy refers to the same installer object but keeps its own last_error_ from then on.
DynamicInstallWrapper::DynamicInstallWrapper(const DynamicInstallWrapper&) = default;
DynamicInstallWrapper& DynamicInstallWrapper::operator=(const DynamicInstallWrapper&) = default;

IDynamicInstall& DynamicInstallWrapper::Installer() const {
  if (!install_)
    win::_com_issue_error(win::E_POINTER);
  return *install_.Get();
}

bool DynamicInstallWrapper::Connect(win::SHORT port,
                                    win::LONG network_version,
                                    const std::string& address,
                                    const std::string& launch_file,
                                    const std::string& command_line) {
  const win::UniqueBstr address_text(win::AnsiToBstr(address));
  const win::UniqueBstr launch_text(win::AnsiToBstr(launch_file));
  const win::UniqueBstr command_text(win::AnsiToBstr(command_line));
  Check(Installer().Connect(port, network_version, address_text.Get(), launch_text.Get(),
                            command_text.Get(), &last_error_));
  return last_error_ == 0;
}

bool DynamicInstallWrapper::Wait(win::SHORT port, win::LONG network_version) {
  const win::HRESULT result = Installer().Wait(port, network_version, &last_error_);
  // E_ACCESSDENIED is taken as an operation still under way, so it has to be sorted out before
  // failures are raised.
  if (result == win::E_ACCESSDENIED)
    return false;
  if (win::SUCCEEDED(result) && last_error_ == 0)
    return true;
  win::_com_issue_error(result);
}

bool DynamicInstallWrapper::IsFinished() const {
  win::LONG finished = 0;
  Check(Installer().IsFinished(&finished));
  return finished != 0;
}

void DynamicInstallWrapper::Cancel() {
  Check(Installer().Cancel());
}

win::ComPtr<win::IUnknown> DynamicInstallWrapper::GetUnknown() const {
  return win::ComPtr<win::IUnknown>(install_.Get());
}

DynamicInstallEvent::DynamicInstallEvent() = default;

DynamicInstallEvent::~DynamicInstallEvent() {
  Unadvise();
}

bool DynamicInstallEvent::Advise(const DynamicInstallWrapper& install) {
  // An earlier connection goes first, because there is room for one cookie only.
  Unadvise();
  const win::ComPtr<win::IUnknown> installer = install.GetUnknown();
  if (!installer)
    return false;
  // The callback captures this, so the sink must be disconnected before the object dies; the
  // destructor does so through Unadvise.
  sink_ = win::EventSink::Create(
      _IDynamicInstallEvents::kIid, [this](win::DISPID id, win::DISPPARAMS* params) {
        win::LONG state = 0;
        win::LONG error = 0;
        if (id == kStateUpdateEvent && StateArguments(params, state, error))
          StateUpdate(state, error);
      });
  if (win::FAILED(
          win::AdviseSink(installer.Get(), sink_.Get(), _IDynamicInstallEvents::kIid, &cookie_))) {
    cookie_ = kNotAdvised;
    sink_ = nullptr;
    return false;
  }
  // Set only after success, so Unadvise calls UnadviseSink just for a connection that was made.
  advised_ = installer;
  return true;
}

void DynamicInstallEvent::Unadvise() {
  if (advised_)
    win::UnadviseSink(advised_.Get(), _IDynamicInstallEvents::kIid, cookie_);
  advised_ = nullptr;
  cookie_ = kNotAdvised;
  sink_ = nullptr;
}

void DynamicInstallEvent::StateUpdate(win::LONG, win::LONG) {}
