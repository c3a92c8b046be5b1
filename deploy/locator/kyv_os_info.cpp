/*
 * Keeps a Windows version structure behind COM properties. The constructor fills it from the
 * running system, and CreateOSInfo then overwrites the four numbers to describe another machine.
 * Getters go through Read and setters store straight into the same structure, with no range check
 * on either side.
 */
#include "deploy/locator/kyv_os_info.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"

namespace {

// DWORD and LONG have the same width, so a value put as -1 is kept as 0xFFFFFFFF and read back as
// -1.
win::HRESULT Read(win::DWORD field, win::LONG* value) {
  if (!value)
    return win::E_INVALIDARG;
  *value = static_cast<win::LONG>(field);
  return win::S_OK;
}

}  // namespace

// The caller passes a valid pointer whose old content may be lost; it is written only on success.
win::HRESULT CreateOSInfo(const win::OSVERSIONINFOA& version, IKYVOSInfo** info) {
  // Owns the object until Detach, so an early return on a failed step releases it.
  win::ComPtr<IKYVOSInfo> made;
  win::HRESULT hr = win::CreateComObject<KYVOSInfo>(made.ReleaseAndGetAddressOf());
  // Each put runs only if the step before succeeded, so hr ends as the first failure.
  if (win::SUCCEEDED(hr))
    hr = made->put_PlatformId(static_cast<win::LONG>(version.dwPlatformId));
  if (win::SUCCEEDED(hr))
    hr = made->put_BuildNumber(static_cast<win::LONG>(version.dwBuildNumber));
  if (win::SUCCEEDED(hr))
    hr = made->put_MinorVersion(static_cast<win::LONG>(version.dwMinorVersion));
  if (win::SUCCEEDED(hr))
    hr = made->put_MajorVersion(static_cast<win::LONG>(version.dwMajorVersion));
  if (win::FAILED(hr))
    return hr;
  *info = made.Detach();
  return win::S_OK;
}

const win::InterfaceEntry* KYVOSInfo::InterfaceMap() {
  // Both base interfaces are reached by way of IKYVOSInfo, and the empty entry marks the end.
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVOSInfo, win::IUnknown, IKYVOSInfo>(),
      win::InterfaceEntryOf<KYVOSInfo, win::IDispatch, IKYVOSInfo>(),
      win::InterfaceEntryOf<KYVOSInfo, IKYVOSInfo>(),
      win::AggregateEntryOf<KYVOSInfo, win::IMarshal, &KYVOSInfo::marshaler_>(),
      {}};
  return map;
}

KYVOSInfo::KYVOSInfo() {
  // GetVersionEx reads this size to learn which structure it was given, so it has to be set first.
  info_.dwOSVersionInfoSize = sizeof info_;
  win::GetVersionEx(&info_);
}

win::HRESULT KYVOSInfo::FinalConstruct() {
  // The controlling unknown makes the marshaler part of this object's identity.
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVOSInfo::FinalRelease() {
  marshaler_ = nullptr;
}

win::HRESULT KYVOSInfo::get_MajorVersion(win::LONG* value) {
  return Read(info_.dwMajorVersion, value);
}

win::HRESULT KYVOSInfo::put_MajorVersion(win::LONG value) {
  info_.dwMajorVersion = static_cast<win::DWORD>(value);
  return win::S_OK;
}

win::HRESULT KYVOSInfo::get_MinorVersion(win::LONG* value) {
  return Read(info_.dwMinorVersion, value);
}

win::HRESULT KYVOSInfo::put_MinorVersion(win::LONG value) {
  info_.dwMinorVersion = static_cast<win::DWORD>(value);
  return win::S_OK;
}

win::HRESULT KYVOSInfo::get_BuildNumber(win::LONG* value) {
  return Read(info_.dwBuildNumber, value);
}

win::HRESULT KYVOSInfo::put_BuildNumber(win::LONG value) {
  info_.dwBuildNumber = static_cast<win::DWORD>(value);
  return win::S_OK;
}

win::HRESULT KYVOSInfo::get_PlatformId(win::LONG* value) {
  return Read(info_.dwPlatformId, value);
}

win::HRESULT KYVOSInfo::put_PlatformId(win::LONG value) {
  info_.dwPlatformId = static_cast<win::DWORD>(value);
  return win::S_OK;
}
