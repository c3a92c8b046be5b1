/*
 * Holds one found machine as a MachineRecord and hands it out through COM as BSTR texts and a
 * version object. Initialize turns the caller's texts and four version numbers into a new record,
 * and the getters read that record through PutText, so before Initialize they work on an empty
 * one. The free-threaded marshaler made in FinalConstruct answers for IMarshal until FinalRelease
 * drops it.
 */
#include "deploy/locator/kyv_machine.h"

#include <string>

#include "deploy/locator/kyv_os_info.h"
#include "platform/com/bstr.h"
#include "platform/com/marshal.h"
#include "platform/com/runtime.h"

namespace {

// A new text of `text` in *out; 0xA0 for a null out pointer or one that already holds a text.
win::HRESULT PutText(const std::string& text, win::BSTR* out) {
  // Callers must start with a null BSTR: storing over a text that is already there would leak it.
  if (!out || *out)
    return kLocatorBadArguments;
  *out = win::AnsiToBstr(text);
  return win::S_OK;
}

// A null text and one that cannot be converted both become the empty string, so neither makes
// Initialize fail.
std::string TextOf(win::BSTR text) {
  return text ? win::BstrToAnsi(text).value_or(std::string()) : std::string();
}

}  // namespace

const win::InterfaceEntry* KYVMachine::InterfaceMap() {
  // The empty entry ends the table. IMarshal is the one interface passed on to the aggregated
  // marshaler.
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVMachine, win::IUnknown, IKYVMachine>(),
      win::InterfaceEntryOf<KYVMachine, win::IDispatch, IKYVMachine>(),
      win::InterfaceEntryOf<KYVMachine, IKYVMachine>(),
      win::AggregateEntryOf<KYVMachine, win::IMarshal, &KYVMachine::marshaler_>(),
      {}};
  return map;
}

KYVMachine::KYVMachine() : record_(std::string(), std::string(), std::string(), {}) {}

win::HRESULT KYVMachine::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVMachine::FinalRelease() {
  marshaler_ = nullptr;
}

win::HRESULT KYVMachine::Initialize(win::BSTR machine_name,
                                    win::BSTR user_name,
                                    win::BSTR company_name,
                                    win::BSTR address,
                                    IKYVOSInfo* os_info) {
  if (!os_info)
    return win::E_FAIL;
  win::LONG platform = 0, build = 0, minor = 0, major = 0;
  win::HRESULT hr = os_info->get_PlatformId(&platform);
  if (win::SUCCEEDED(hr))
    hr = os_info->get_BuildNumber(&build);
  if (win::SUCCEEDED(hr))
    hr = os_info->get_MinorVersion(&minor);
  if (win::SUCCEEDED(hr))
    hr = os_info->get_MajorVersion(&major);
  // All four numbers are read before record_ is touched, so a failed read leaves the previous
  // machine in place.
  if (win::FAILED(hr))
    return hr;
  win::OSVERSIONINFOA version{};
  version.dwPlatformId = static_cast<win::DWORD>(platform);
  version.dwBuildNumber = static_cast<win::DWORD>(build);
  version.dwMinorVersion = static_cast<win::DWORD>(minor);
  version.dwMajorVersion = static_cast<win::DWORD>(major);
  // The record takes the company before the user, the reverse of this method's parameters; all are
  // strings, so the compiler would not notice a swap.
  record_ = locator::MachineRecord(TextOf(machine_name), TextOf(company_name), TextOf(user_name),
                                   version);
  // The new record has no address yet, so this one becomes the first, which GetAddress returns.
  record_.AddAddress(TextOf(address));
  return win::S_OK;
}

win::HRESULT KYVMachine::GetOSInfo(IKYVOSInfo** os_info) {
  // Checked here because CreateOSInfo stores into the pointer without looking at it.
  if (!os_info || *os_info)
    return kLocatorBadArguments;
  return CreateOSInfo(record_.GetVersionInfo(), os_info);
}

win::HRESULT KYVMachine::GetMachineName(win::BSTR* machine_name) {
  return PutText(record_.GetComputerName(), machine_name);
}

win::HRESULT KYVMachine::GetAddress(win::BSTR* address) {
  return PutText(record_.GetFirstAddress(), address);
}

win::HRESULT KYVMachine::GetCompany(win::BSTR* company_name) {
  return PutText(record_.GetOrganization(), company_name);
}

win::HRESULT KYVMachine::GetUserName(win::BSTR* user_name) {
  return PutText(record_.GetUserName(), user_name);
}
