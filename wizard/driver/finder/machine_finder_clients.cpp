/*
 * Adapts three COM interfaces to C++ classes that speak std::string, plain numbers and _com_error.
 * Constructors go through HeldOrNew, simple getters through Text and Number, and the interface
 * calls pass their HRESULT through Check. FindKYVMachinesWrapper::GetMachine leads to a
 * KYVMachineWrapper, whose GetOSInfo leads to a KYVOSInfoWrapper, each with its own reference. A
 * failed creation raises nothing, so IsValid has to be asked before a method that calls the
 * interface.
 */
#include "wizard/driver/finder/machine_finder_clients.h"

#include "deploy/locator/locator_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "platform/com/runtime.h"

namespace {

// Raises _com_error for a failure; passes success codes on.
win::HRESULT Check(win::HRESULT result) {
  // FAILED looks at the sign of the code, so S_FALSE (1) goes back to the caller while a negative
  // code such as E_FAIL is raised.
  if (win::FAILED(result))
    win::_com_issue_error(result);
  return result;
}

template <class Interface>
win::ComPtr<Interface> HeldOrNew(Interface* given, const win::CLSID& clsid) {
  // A given pointer is shared with its owner, not taken over: the ComPtr adds a reference of its
  // own.
  win::ComPtr<Interface> held(given);
  // Only a null argument leads to a new object. If creating it fails, held stays null and the
  // wrapper reports itself as not valid.
  if (!held)
    win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, Interface::kIid,
                          held.ReleaseAndGetVoidAddressOf());
  return held;
}

// Calls a getter of a text and takes the text, freeing the string it received.
template <class Interface>
std::string Text(Interface* object, win::HRESULT (Interface::*getter)(win::BSTR*)) {
  // The owner is in place before the call, so a string already received is released even when
  // Check raises.
  win::UniqueBstr text;
  Check((object->*getter)(text.ReleaseAndGetAddressOf()));
  // A conversion that yields no value becomes an empty string, which callers cannot tell from an
  // empty text.
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

template <class Interface>
win::LONG Number(Interface* object, win::HRESULT (Interface::*getter)(win::LONG*)) {
  win::LONG value = 0;
  Check((object->*getter)(&value));
  return value;
}

}  // namespace

KYVOSInfoWrapper::KYVOSInfoWrapper(IKYVOSInfo* info) : info_(HeldOrNew(info, CLSID_KYVOSInfo)) {}
// Defaulted here and not in the header, where the interface is only declared: releasing or copying
// the held pointer needs its full definition.
KYVOSInfoWrapper::~KYVOSInfoWrapper() = default;
KYVOSInfoWrapper::KYVOSInfoWrapper(const KYVOSInfoWrapper&) = default;
KYVOSInfoWrapper& KYVOSInfoWrapper::operator=(const KYVOSInfoWrapper&) = default;

win::LONG KYVOSInfoWrapper::GetMajorVersion() const {
  return Number(info_.Get(), &IKYVOSInfo::get_MajorVersion);
}

void KYVOSInfoWrapper::SetMajorVersion(win::LONG value) {
  Check(info_->put_MajorVersion(value));
}

win::LONG KYVOSInfoWrapper::GetMinorVersion() const {
  return Number(info_.Get(), &IKYVOSInfo::get_MinorVersion);
}

void KYVOSInfoWrapper::SetMinorVersion(win::LONG value) {
  Check(info_->put_MinorVersion(value));
}

win::LONG KYVOSInfoWrapper::GetBuildNumber() const {
  return Number(info_.Get(), &IKYVOSInfo::get_BuildNumber);
}

void KYVOSInfoWrapper::SetBuildNumber(win::LONG value) {
  Check(info_->put_BuildNumber(value));
}

win::LONG KYVOSInfoWrapper::GetPlatformId() const {
  return Number(info_.Get(), &IKYVOSInfo::get_PlatformId);
}

void KYVOSInfoWrapper::SetPlatformId(win::LONG value) {
  Check(info_->put_PlatformId(value));
}

std::string KYVOSInfoWrapper::GetPlatformName() const {
  // The three values come from separate calls, and each of them can raise.
  const win::LONG platform = GetPlatformId();
  const win::LONG major = GetMajorVersion();
  const win::LONG minor = GetMinorVersion();
  // On platform 1 only the minor version decides: 0 gives 95, 90 gives Millenium, and anything
  // else, such as 10, gives 98.
  if (platform == 1)
    return minor == 0 ? "Windows 95" : minor == 90 ? "Windows Millenium" : "Windows 98";
  // Major version 4 is accepted with any minor number, while 5 needs 0 or 1. Platform 2 with 5.2
  // or 6.0 therefore falls through to the last return.
  if (platform == 2 && major == 4)
    return "Windows NT4";
  if (platform == 2 && major == 5 && minor == 0)
    return "Windows 2000";
  if (platform == 2 && major == 5 && minor == 1)
    return "Windows XP";
  return "Unsupported Platform";
}

bool KYVOSInfoWrapper::IsValid() const {
  return static_cast<bool>(info_);
}

IKYVOSInfo* KYVOSInfoWrapper::Get() const {
  return info_.Get();
}

KYVMachineWrapper::KYVMachineWrapper(IKYVMachine* machine)
    : machine_(HeldOrNew(machine, CLSID_KYVMachine)) {}
KYVMachineWrapper::~KYVMachineWrapper() = default;
KYVMachineWrapper::KYVMachineWrapper(const KYVMachineWrapper&) = default;
KYVMachineWrapper& KYVMachineWrapper::operator=(const KYVMachineWrapper&) = default;

void KYVMachineWrapper::Initialize(const std::string& machine_name,
                                   const std::string& user_name,
                                   const std::string& company_name,
                                   const std::string& address,
                                   const KYVOSInfoWrapper& os_info) {
  // The four BSTRs belong to this call and are freed on return, also when Check raises.
  const win::UniqueBstr machine(win::AnsiToBstr(machine_name));
  const win::UniqueBstr user(win::AnsiToBstr(user_name));
  const win::UniqueBstr company(win::AnsiToBstr(company_name));
  const win::UniqueBstr at(win::AnsiToBstr(address));
  Check(machine_->Initialize(machine.Get(), user.Get(), company.Get(), at.Get(), os_info.Get()));
}

KYVOSInfoWrapper KYVMachineWrapper::GetOSInfo() const {
  // This pointer owns the reference that the call hands out. The wrapper adds another, so the
  // object survives when info is released on return.
  win::ComPtr<IKYVOSInfo> info;
  Check(machine_->GetOSInfo(info.ReleaseAndGetAddressOf()));
  return KYVOSInfoWrapper(info.Get());
}

std::string KYVMachineWrapper::GetMachineName() const {
  return Text(machine_.Get(), &IKYVMachine::GetMachineName);
}

std::string KYVMachineWrapper::GetAddress() const {
  return Text(machine_.Get(), &IKYVMachine::GetAddress);
}

std::string KYVMachineWrapper::GetCompany() const {
  return Text(machine_.Get(), &IKYVMachine::GetCompany);
}

std::string KYVMachineWrapper::GetUserName() const {
  return Text(machine_.Get(), &IKYVMachine::GetUserName);
}

bool KYVMachineWrapper::IsValid() const {
  return static_cast<bool>(machine_);
}

FindKYVMachinesWrapper::FindKYVMachinesWrapper(IFindKYVMachines* finder)
    : finder_(HeldOrNew(finder, CLSID_FindKYVMachines)) {}
FindKYVMachinesWrapper::~FindKYVMachinesWrapper() = default;
FindKYVMachinesWrapper::FindKYVMachinesWrapper(const FindKYVMachinesWrapper&) = default;
FindKYVMachinesWrapper& FindKYVMachinesWrapper::operator=(const FindKYVMachinesWrapper&) = default;

win::HRESULT FindKYVMachinesWrapper::Cancel() {
  return Check(finder_->Cancel());
}

win::HRESULT FindKYVMachinesWrapper::FindMachines(int broadcast_delay_ms) {
  // A refusal that comes as a success code reaches the caller as the return value, so the absence
  // of an exception does not mean that the search started.
  return Check(finder_->FindMachines(broadcast_delay_ms));
}

bool FindKYVMachinesWrapper::CanFindMachines() {
  win::LONG can = 0;
  Check(finder_->CanFindMachines(&can));
  // Exactly 1 means yes; any other value counts as no.
  return can == 1;
}

win::LONG FindKYVMachinesWrapper::GetNetworkVersion() const {
  return Number(finder_.Get(), &IFindKYVMachines::get_NetworkVersion);
}

win::HRESULT FindKYVMachinesWrapper::SetNetworkVersion(win::LONG version) {
  return Check(finder_->put_NetworkVersion(version));
}

win::LONG FindKYVMachinesWrapper::GetPort() const {
  return Number(finder_.Get(), &IFindKYVMachines::get_Port);
}

win::HRESULT FindKYVMachinesWrapper::SetPort(win::LONG port) {
  return Check(finder_->put_Port(port));
}

win::HRESULT FindKYVMachinesWrapper::WaitForMachines() {
  return Check(finder_->WaitForMachines());
}

win::HRESULT FindKYVMachinesWrapper::WaitForInstaller() {
  return Check(finder_->WaitForInstaller());
}

int FindKYVMachinesWrapper::GetMachineCount() const {
  int count = 0;
  Check(finder_->GetMachineCount(&count));
  return count;
}

KYVMachineWrapper FindKYVMachinesWrapper::GetMachine(int index) const {
  win::ComPtr<IKYVMachine> machine;
  Check(finder_->GetMachine(index, machine.ReleaseAndGetAddressOf()));
  return KYVMachineWrapper(machine.Get());
}

bool FindKYVMachinesWrapper::IsValid() const {
  return static_cast<bool>(finder_);
}

win::ComPtr<win::IUnknown> FindKYVMachinesWrapper::GetUnknown() const {
  // This calls nothing on the finder, so a wrapper that is not valid gives a null pointer here.
  return win::ComPtr<win::IUnknown>(finder_.Get());
}
