#include "platform/win/file_time.h"

namespace win {

FILETIME FileTimeFromTimespec(const timespec& time) {
  LONGLONG value = static_cast<LONGLONG>(time.tv_sec) * 10000000 + time.tv_nsec / 100 +
                   static_cast<LONGLONG>(kUnixEpochInFileTime);
  return MakeFileTime(value < 0 ? 0 : static_cast<ULONGLONG>(value));
}

timespec TimespecFromFileTime(const FILETIME& time) {
  LONGLONG since_unix =
      static_cast<LONGLONG>(FileTimeValue(time)) - static_cast<LONGLONG>(kUnixEpochInFileTime);
  LONGLONG seconds = since_unix / 10000000;
  LONGLONG rest = since_unix % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(rest * 100);
  return result;
}

FILETIME CurrentFileTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FileTimeFromTimespec(now);
}

}  // namespace win
