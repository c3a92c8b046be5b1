// A copy of a machine's version record that travels in archives, so that one machine can tell
// another which Windows it runs and both can name it.
#ifndef SHARED_TIME_OPERATING_SYSTEM_INFO_H_
#define SHARED_TIME_OPERATING_SYSTEM_INFO_H_

#include <string>

#include "platform/mfc/object.h"
#include "platform/win/system_info.h"

class OperatingSystemInfo : public mfc::CObject {
  DECLARE_SERIAL(OperatingSystemInfo)

 public:
  enum OSType {
    kWindows95 = 0,
    kWindows98 = 1,
    kWindowsNT4 = 2,
    kWindows2000 = 3,
    kWindowsMillennium = 4,
    kWindowsXP = 5,
    kUnsupportedPlatform = 256,
  };

  // Describes the machine it is made on.
  OperatingSystemInfo();
  OperatingSystemInfo(const OperatingSystemInfo& other);
  OperatingSystemInfo& operator=(const OperatingSystemInfo& other);
  bool operator==(const OperatingSystemInfo& other) const;

  // The 148 bytes of the version record, as they are.
  void Serialize(mfc::CArchive& archive) override;

  int GetOSType() const;
  const char* GetOSName() const;
  bool IsNT() const { return info_.dwPlatformId == win::VER_PLATFORM_WIN32_NT; }
  bool Is9x() const { return info_.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS; }
  win::DWORD GetPlatformId() const { return info_.dwPlatformId; }
  win::DWORD GetMajorVersion() const { return info_.dwMajorVersion; }
  win::DWORD GetMinorVersion() const { return info_.dwMinorVersion; }
  win::DWORD GetBuildNumber() const { return info_.dwBuildNumber; }
  std::string GetServicePack() const;
  // 4.10 gives 4.1, 4.90 gives 4.9, 5.1 gives 5.1.
  double GetVersionNumber() const;

  const win::OSVERSIONINFOA& GetVersionInfo() const { return info_; }
  void SetVersionInfo(const win::OSVERSIONINFOA& info) { info_ = info; }

  static const char* Windows95Name() { return "Windows 95"; }
  static const char* Windows98Name() { return "Windows 98"; }
  static const char* WindowsMillenniumName() { return "Windows Millennium"; }
  static const char* WindowsNT4Name() { return "Windows NT4"; }
  static const char* Windows2000Name() { return "Windows 2000"; }
  static const char* WindowsXPName() { return "Windows XP"; }
  static const char* UnsupportedPlatformName() { return "Unsupported Platform"; }

 private:
  win::OSVERSIONINFOA info_;
};

#endif  // SHARED_TIME_OPERATING_SYSTEM_INFO_H_
