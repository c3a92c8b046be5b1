#include "shared/time/operating_system_info.h"

#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

using mfc::CObject;
IMPLEMENT_SERIAL(OperatingSystemInfo, CObject, 1)

static_assert(sizeof(win::OSVERSIONINFOA) == 148, "the archive form holds 148 bytes");

OperatingSystemInfo::OperatingSystemInfo() {
  std::memset(&info_, 0, sizeof info_);
  info_.dwOSVersionInfoSize = sizeof info_;
  win::GetVersionEx(&info_);
}

OperatingSystemInfo::OperatingSystemInfo(const OperatingSystemInfo& other)
    : mfc::CObject(other), info_(other.info_) {}

OperatingSystemInfo& OperatingSystemInfo::operator=(const OperatingSystemInfo& other) {
  info_ = other.info_;
  return *this;
}

bool OperatingSystemInfo::operator==(const OperatingSystemInfo& other) const {
  return std::memcmp(&info_, &other.info_, sizeof info_) == 0;
}

void OperatingSystemInfo::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(&info_, sizeof info_);
    return;
  }
  win::OSVERSIONINFOA loaded;
  if (archive.Read(&loaded, sizeof loaded) != sizeof loaded)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::endOfFile);
  info_ = loaded;
}

int OperatingSystemInfo::GetOSType() const {
  if (info_.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS) {
    if (info_.dwMinorVersion == 0)
      return kWindows95;
    return info_.dwMinorVersion == 90 ? kWindowsMillennium : kWindows98;
  }
  if (info_.dwMajorVersion == 4)
    return kWindowsNT4;
  if (info_.dwMajorVersion == 5 && info_.dwMinorVersion == 0)
    return kWindows2000;
  if (info_.dwMajorVersion == 5 && info_.dwMinorVersion == 1)
    return kWindowsXP;
  return kUnsupportedPlatform;
}

const char* OperatingSystemInfo::GetOSName() const {
  switch (GetOSType()) {
    case kWindows95:
      return Windows95Name();
    case kWindows98:
      return Windows98Name();
    case kWindowsMillennium:
      return WindowsMillenniumName();
    case kWindowsNT4:
      return WindowsNT4Name();
    case kWindows2000:
      return Windows2000Name();
    case kWindowsXP:
      return WindowsXPName();
    default:
      return UnsupportedPlatformName();
  }
}

std::string OperatingSystemInfo::GetServicePack() const {
  // A record read from an archive need not end its text.
  const char* text = info_.szCSDVersion;
  return std::string(text, strnlen(text, sizeof info_.szCSDVersion));
}

double OperatingSystemInfo::GetVersionNumber() const {
  const double major = info_.dwMajorVersion;
  const win::DWORD minor = info_.dwMinorVersion;
  if (minor == 0)
    return major;
  return major + minor * (minor < 10 ? 0.1 : 0.01);
}
