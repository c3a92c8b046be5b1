// KYVOSInfo: a Windows version record (major, minor, build, platform); a new object holds this
// machine's.
#ifndef DEPLOY_LOCATOR_KYV_OS_INFO_H_
#define DEPLOY_LOCATOR_KYV_OS_INFO_H_

#include "deploy/locator/locator_interfaces.h"
#include "platform/com/com_object.h"
#include "platform/win/system_info.h"

// A new KYVOSInfo given PlatformId, BuildNumber, MinorVersion and MajorVersion of `version`, in
// that order; the failing result and no object when a step fails.
win::HRESULT CreateOSInfo(const win::OSVERSIONINFOA& version, IKYVOSInfo** info);

class KYVOSInfo : public win::ComObjectRoot, public win::DispatchImpl<IKYVOSInfo> {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  KYVOSInfo();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  win::HRESULT get_MajorVersion(win::LONG* value) override;
  win::HRESULT put_MajorVersion(win::LONG value) override;
  win::HRESULT get_MinorVersion(win::LONG* value) override;
  win::HRESULT put_MinorVersion(win::LONG value) override;
  win::HRESULT get_BuildNumber(win::LONG* value) override;
  win::HRESULT put_BuildNumber(win::LONG value) override;
  win::HRESULT get_PlatformId(win::LONG* value) override;
  win::HRESULT put_PlatformId(win::LONG value) override;

 private:
  win::OSVERSIONINFOA info_{};
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // DEPLOY_LOCATOR_KYV_OS_INFO_H_
