// Questions about the running platform, answered by one process-wide object.
#ifndef SHARED_TIME_SYSTEM_INFORMATION_H_
#define SHARED_TIME_SYSTEM_INFORMATION_H_

#include <mutex>

#include "platform/win/system_info.h"

class SystemInformation {
 public:
  // Built on first use, by whichever thread comes first.
  static SystemInformation& Instance();

  SystemInformation(const SystemInformation&) = delete;
  SystemInformation& operator=(const SystemInformation&) = delete;
  virtual ~SystemInformation() = default;

  // The version record is read the first time and kept.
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
  SystemInformation();

  std::mutex mutex_;
  win::OSVERSIONINFOA version_;
};

#endif  // SHARED_TIME_SYSTEM_INFORMATION_H_
