/*
 * Holds one script's description, compares it with another and writes it to a log. The constructor
 * prepares both forms of the name, so comparisons use the upper-cased one and the log shows the
 * one given.
 */
#include "engine/executor/script_information.h"

#include "platform/win/date_format.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"
#include "shared/ui/resource_helpers.h"

namespace {

// "%A, %B %d, %Y, %H:%M:%S" of the fields.
std::string FormatLastModified(const win::SYSTEMTIME& time) {
  char date[128] = {};
  char clock[64] = {};
  // If either half cannot be formatted its buffer is emptied, and the text keeps only the other
  // half and the comma.
  if (!win::GetDateFormat(0, 0, &time, "dddd, MMMM dd, yyyy", date, sizeof date))
    date[0] = '\0';
  if (!win::GetTimeFormat(0, 0, &time, "HH:mm:ss", clock, sizeof clock))
    clock[0] = '\0';
  return std::string(date) + ", " + clock;
}

// Compares down to the milliseconds, so two times that print alike can still differ.
bool SameTime(const win::SYSTEMTIME& a, const win::SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

}  // namespace

// The high half is widened to 64 bits before the shift, since shifting a 32-bit number by 32 is
// undefined. A high half of 1 and a low half of 5 give 4294967301.
ScriptInformation::ScriptInformation(const std::string& name,
                                     std::uint32_t size_low,
                                     std::uint32_t size_high,
                                     const win::SYSTEMTIME& last_modified,
                                     std::uint32_t checksum)
    : name_(StringUtility::ToUpper(name)),
      display_name_(name),
      size_((static_cast<std::uint64_t>(size_high) << 32) | size_low),
      last_modified_(last_modified),
      checksum_(checksum) {}

// The display name is left out, so names that differ only in case are equal.
bool ScriptInformation::EqualsWithoutTime(const ScriptInformation& other) const {
  return name_ == other.name_ && size_ == other.size_ && checksum_ == other.checksum_;
}

bool ScriptInformation::EqualsWithTime(const ScriptInformation& other) const {
  return EqualsWithoutTime(other) && SameTime(last_modified_, other.last_modified_);
}

void ScriptInformation::Dump(Log* log) const {
  if (!log)
    return;
  log->Write("script " + display_name_, 0);
  log->Write(FormatString("script info = size %llu, last modified %s, CRC %08X",
                          static_cast<unsigned long long>(size_),
                          FormatLastModified(last_modified_).c_str(), checksum_),
             3);
}
