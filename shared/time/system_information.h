// Questions about the running platform, answered by one process-wide object.
#ifndef SHARED_TIME_SYSTEM_INFORMATION_H_
#define SHARED_TIME_SYSTEM_INFORMATION_H_

#include "platform/win/types.h"

class SystemInformation {
 public:
  // Built on first use, by whichever thread comes first.
  static SystemInformation& Instance();

  SystemInformation(const SystemInformation&) = delete;
  SystemInformation& operator=(const SystemInformation&) = delete;
  virtual ~SystemInformation() = default;

  // The one answer to "is this Windows NT?" for the whole library: the platform identifier of
  // the running version is VER_PLATFORM_WIN32_NT; false when the version cannot be read. Read
  // afresh, so a process pointed at another machine gets that machine's answer.
  virtual bool IsWindowsNT();
  // The primary screen: (0, 0, width, height).
  virtual win::RECT GetScreenRect();
  // Bits per pixel of the screen, all planes together.
  virtual int GetColorDepth();
  virtual bool IsPaletteDisplay();
  virtual win::DWORD GetSystemColor(int index);
  // The running version, read afresh: low byte major, next byte minor, platform id in the high
  // word.
  virtual win::DWORD GetVersionWord();

 private:
  SystemInformation() = default;
};

#endif  // SHARED_TIME_SYSTEM_INFORMATION_H_
