#include "platform/win/system_time.h"

#include "platform/win/civil_time.h"
#include "platform/win/error.h"
#include "platform/win/file_time.h"

namespace win {
namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

ULONGLONG NowTicks() {
  return FileTimeValue(CurrentFileTime());
}

ULONGLONG Shift(ULONGLONG ticks, LONGLONG minutes) {
  LONGLONG shifted = static_cast<LONGLONG>(ticks) + minutes * kTicksPerMinute;
  return shifted < 0 ? 0 : static_cast<ULONGLONG>(shifted);
}

LONG CurrentBias() {
  bool daylight = false;
  return BiasAtUtc(MachineTimeZone(), NowTicks(), &daylight);
}

}  // namespace

void GetSystemTime(SYSTEMTIME* system_time) {
  *system_time = SystemTimeFromTicks(NowTicks());
}

void GetLocalTime(SYSTEMTIME* local_time) {
  ULONGLONG now = NowTicks();
  bool daylight = false;
  LONG bias = BiasAtUtc(MachineTimeZone(), now, &daylight);
  *local_time = SystemTimeFromTicks(Shift(now, -bias));
}

void GetSystemTimeAsFileTime(FILETIME* file_time) {
  *file_time = CurrentFileTime();
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time) {
  if (!file_time || !system_time || (file_time->dwHighDateTime & 0x80000000))
    return Fail(ERROR_INVALID_PARAMETER);
  *system_time = SystemTimeFromTicks(FileTimeValue(*file_time));
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time) {
  if (!system_time || !file_time)
    return Fail(ERROR_INVALID_PARAMETER);
  auto ticks = TicksFromSystemTime(*system_time);
  if (!ticks)
    return Fail(ERROR_INVALID_PARAMETER);
  *file_time = MakeFileTime(*ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time) {
  if (!file_time || !local_file_time)
    return Fail(ERROR_INVALID_PARAMETER);
  *local_file_time = MakeFileTime(Shift(FileTimeValue(*file_time), -CurrentBias()));
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local_file_time, FILETIME* file_time) {
  if (!file_time || !local_file_time)
    return Fail(ERROR_INVALID_PARAMETER);
  *file_time = MakeFileTime(Shift(FileTimeValue(*local_file_time), CurrentBias()));
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone,
                                     const SYSTEMTIME* universal,
                                     SYSTEMTIME* local) {
  if (!universal || !local)
    return Fail(ERROR_INVALID_PARAMETER);
  auto ticks = TicksFromSystemTime(*universal);
  if (!ticks)
    return Fail(ERROR_INVALID_PARAMETER);
  const TIME_ZONE_INFORMATION used = zone ? *zone : MachineTimeZone();
  bool daylight = false;
  LONG bias = BiasAtUtc(used, *ticks, &daylight);
  *local = SystemTimeFromTicks(Shift(*ticks, -bias));
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone,
                                     const SYSTEMTIME* local,
                                     SYSTEMTIME* universal) {
  if (!universal || !local)
    return Fail(ERROR_INVALID_PARAMETER);
  auto ticks = TicksFromSystemTime(*local);
  if (!ticks)
    return Fail(ERROR_INVALID_PARAMETER);
  const TIME_ZONE_INFORMATION used = zone ? *zone : MachineTimeZone();
  bool daylight = false;
  LONG bias = BiasAtLocal(used, *ticks, &daylight);
  *universal = SystemTimeFromTicks(Shift(*ticks, bias));
  return TRUE;
}

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* zone) {
  if (!zone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  *zone = MachineTimeZone();
  if (zone->DaylightDate.wMonth == 0 || zone->StandardDate.wMonth == 0)
    return TIME_ZONE_ID_UNKNOWN;
  bool daylight = false;
  BiasAtUtc(*zone, NowTicks(), &daylight);
  return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // namespace win
