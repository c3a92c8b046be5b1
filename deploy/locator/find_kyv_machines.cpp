/*
 * Offers the search for machines on the network as a COM object with events. A search or a wait is
 * started through the finder, which is handed this object; OnMachineFound stores a new record in
 * found_ and tells the connected sinks its index, with which GetMachine makes the machine object.
 * found_mutex_ guards the list, since reports and callers may be on different threads. The list
 * grows only at its end until the next search or wait empties it, so an index holds until then.
 */
#include "deploy/locator/find_kyv_machines.h"

#include <algorithm>
#include <string>

#include "deploy/locator/finder/locator_log.h"
#include "deploy/locator/kyv_machine.h"
#include "deploy/locator/kyv_os_info.h"
#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/win/paths.h"
#include "shared/logs/file_log.h"

namespace {

// "FindMachine.log" in the temporary folder; a folder ending in "WINNT" is taken as its "TEMP".
std::string LogPath() {
  char folder[win::MAX_PATH + 1] = {};
  win::GetTempPath(sizeof folder, folder);
  std::string path = folder;
  while (!path.empty() && path.back() == '\\')
    path.pop_back();
  if (path.size() >= 5 && path.compare(path.size() - 5, 5, "WINNT") == 0)
    path.replace(path.size() - 5, 5, "TEMP");
  return path + "\\FindMachine.log";
}

}  // namespace

const win::InterfaceEntry* FindKYVMachines::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<FindKYVMachines, win::IUnknown, IFindKYVMachines>(),
      win::InterfaceEntryOf<FindKYVMachines, win::IDispatch, IFindKYVMachines>(),
      win::InterfaceEntryOf<FindKYVMachines, IFindKYVMachines>(),
      win::InterfaceEntryOf<FindKYVMachines, win::IConnectionPointContainer>(),
      win::AggregateEntryOf<FindKYVMachines, win::IMarshal, &FindKYVMachines::marshaler_>(),
      {}};
  return map;
}

FindKYVMachines::FindKYVMachines() : events_(this, _IFindKYVMachinesEvents::kIid) {
  AddConnectionPoint(&events_);
}

win::HRESULT FindKYVMachines::FinalConstruct() {
  FileLog& log = locator::GetLocatorLog();
  log.SetPath(LogPath());
  log.SetLevel(3);
  log.SetEnabled(false);
  locator::LocatorLog(0, "FindKYVMachines::FinalConstruct");
  // The aggregated marshaler gives other apartments of the process direct pointers, so methods can
  // run on several threads at once.
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void FindKYVMachines::FinalRelease() {
  // On the receive thread (the last release came from an event sink) this does not wait for that
  // thread: it ends once the sink returns.
  finder_.Stop(true);
  locator::LocatorLog(0, "FindKYVMachines::FinalRelease");
  locator::GetLocatorLog().Close();
  marshaler_ = nullptr;
}

void FindKYVMachines::ClearFound() {
  std::lock_guard lock(found_mutex_);
  found_.clear();
}

win::HRESULT FindKYVMachines::Cancel() {
  finder_.Cancel();
  return win::S_OK;
}

win::HRESULT FindKYVMachines::FindMachines(int broadcast_delay_time) {
  // The earlier results are dropped even when the delay is then refused.
  ClearFound();
  if (broadcast_delay_time <= 0)
    return win::E_INVALIDARG;
  return finder_.FindMachines(this, broadcast_delay_time) ? win::S_OK : win::E_FAIL;
}

win::HRESULT FindKYVMachines::CanFindMachines(win::LONG* can_find) {
  if (!can_find)
    return win::E_POINTER;
  // The refusal is told by the return code alone; can_find is left untouched.
  if (!finder_.CanFindMachines())
    return kLocatorNotSupported;
  *can_find = 1;
  return win::S_OK;
}

win::HRESULT FindKYVMachines::get_NetworkVersion(win::LONG* value) {
  if (!value)
    return win::E_POINTER;
  *value = finder_.GetNetworkVersion();
  return win::S_OK;
}

win::HRESULT FindKYVMachines::put_NetworkVersion(win::LONG value) {
  // The finder takes both settings together, so the current port is passed along unchanged;
  // put_Port does the same with the version.
  return finder_.SetParameters(value, finder_.GetPort()) ? win::S_OK : kLocatorAccessDenied;
}

win::HRESULT FindKYVMachines::get_Port(win::LONG* value) {
  if (!value)
    return win::E_POINTER;
  *value = finder_.GetPort();
  return win::S_OK;
}

win::HRESULT FindKYVMachines::put_Port(win::LONG value) {
  return finder_.SetParameters(finder_.GetNetworkVersion(), value) ? win::S_OK
                                                                   : kLocatorAccessDenied;
}

win::HRESULT FindKYVMachines::Wait(bool install_needed) {
  ClearFound();
  finder_.WaitForMachines(this, install_needed);
  return win::S_OK;
}

win::HRESULT FindKYVMachines::WaitForMachines() {
  return Wait(false);
}

win::HRESULT FindKYVMachines::WaitForInstaller() {
  return Wait(true);
}

win::HRESULT FindKYVMachines::GetMachineCount(int* count) {
  if (!count)
    return win::E_POINTER;
  std::lock_guard lock(found_mutex_);
  *count = static_cast<int>(found_.size());
  return win::S_OK;
}

win::HRESULT FindKYVMachines::GetMachine(int index, IKYVMachine** machine) {
  // The caller's pointer must already be null, as an object held there would be overwritten
  // without being released.
  if (!machine || *machine)
    return kLocatorBadArguments;
  std::optional<locator::MachineRecord> record;
  {
    std::lock_guard lock(found_mutex_);
    // The cast sends negative values past the end: -1 becomes 4294967295 and fails the same test.
    if (static_cast<unsigned>(index) >= found_.size())
      return kLocatorBadArguments;
    // The record is copied so that the lock is not held while the COM objects are made.
    record = found_[static_cast<std::size_t>(index)];
  }
  win::ComPtr<IKYVOSInfo> info;
  win::ComPtr<IKYVMachine> made;
  win::HRESULT hr = CreateOSInfo(record->GetVersionInfo(), info.ReleaseAndGetAddressOf());
  if (win::SUCCEEDED(hr))
    hr = win::CreateComObject<KYVMachine>(made.ReleaseAndGetAddressOf());
  if (win::SUCCEEDED(hr)) {
    win::BSTR texts[] = {
        win::AnsiToBstr(record->GetComputerName()), win::AnsiToBstr(record->GetUserName()),
        win::AnsiToBstr(record->GetOrganization()), win::AnsiToBstr(record->GetFirstAddress())};
    hr = made->Initialize(texts[0], texts[1], texts[2], texts[3], info.Get());
    // The strings belong to this method and are freed whether or not Initialize succeeded.
    for (win::BSTR text : texts)
      win::SysFreeString(text);
  }
  // A failure leaves no object, and still answers S_OK.
  *machine = win::SUCCEEDED(hr) ? made.Detach() : nullptr;
  return win::S_OK;
}

void FindKYVMachines::OnMachineFound(std::unique_ptr<locator::MachineRecord> machine) {
  int index = 0;
  {
    std::lock_guard lock(found_mutex_);
    // A machine equal to one already listed raises no event, and the listed one keeps its index.
    if (std::find(found_.begin(), found_.end(), *machine) != found_.end())
      return;
    found_.push_back(*machine);
    // Taken under the same lock as the push, so it names this record: the third machine gets 2.
    // The lock ends before the sinks run, as one may call GetMachine, which takes it too.
    index = static_cast<int>(found_.size()) - 1;
  }
  // The sinks are taken first: one may release the last reference to this object, which then
  // goes while the others are still told.
  std::vector<win::ComPtr<win::IDispatch>> sinks;
  events_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) { sinks.emplace_back(sink); });
  const win::DISPID event =
      machine->IsInstallNeeded() ? kInstallNeededEvent : kFoundKYVMachineEvent;
  for (const win::ComPtr<win::IDispatch>& sink : sinks) {
    win::VARIANT argument;
    win::VariantInit(&argument);
    argument.vt = win::VT_I4;
    argument.lVal = index;
    win::DISPPARAMS params{&argument, nullptr, 1, 0};
    // The result is not looked at, so a sink that fails does not keep the others from being told.
    // The loop uses only locals, because this object may be gone after a call.
    sink->Invoke(event, win::GUID_NULL, win::LOCALE_USER_DEFAULT, win::DISPATCH_METHOD, &params,
                 nullptr, nullptr, nullptr);
  }
}
