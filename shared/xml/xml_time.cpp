#include "shared/xml/xml_time.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/win/error.h"
#include "platform/win/file_time.h"
#include "platform/win/system_time.h"
#include "shared/xml/xml_archive.h"

namespace {

// FILETIME ticks of 1970-01-01 and per second.
constexpr std::int64_t kEpochTicks = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

bool InRange(XMLTime::Time time) {
  return time >= 0 && time <= std::numeric_limits<std::int32_t>::max();
}

// Local time in the machine's time zone, with the daylight rules in force at that time.
bool ToLocal(XMLTime::Time time, win::SYSTEMTIME& local) {
  if (!InRange(time)) {
    return false;
  }
  const win::FILETIME file_time =
      win::MakeFileTime(static_cast<win::ULONGLONG>(time * kTicksPerSecond + kEpochTicks));
  win::SYSTEMTIME utc{};
  return win::FileTimeToSystemTime(&file_time, &utc) &&
         win::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
}

}  // namespace

XMLTime::XMLTime() {
  win::FILETIME now{};
  win::GetSystemTimeAsFileTime(&now);
  time_ = (static_cast<std::int64_t>(win::FileTimeValue(now)) - kEpochTicks) / kTicksPerSecond;
}

XMLTime::~XMLTime() = default;

void XMLTime::Serialize(XMLArchive& archive) {
  if (archive.IsLoading()) {
    std::string text;
    archive >> text;
    if (!Parse(text)) {
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    }
    return;
  }
  archive << Format();
}

win::SYSTEMTIME XMLTime::GetAsSystemTime() const {
  win::SYSTEMTIME local{};
  if (!ToLocal(time_, local)) {
    return win::SYSTEMTIME{};
  }
  local.wMilliseconds = 0;
  return local;
}

std::string XMLTime::Format() const {
  win::SYSTEMTIME local{};
  if (!ToLocal(time_, local)) {
    return std::string();
  }
  char buffer[48];
  std::snprintf(buffer, sizeof(buffer), "%04u-%02u-%02uT%02u:%02u:%02u", local.wYear, local.wMonth,
                local.wDay, local.wHour, local.wMinute, local.wSecond);
  return buffer;
}

bool XMLTime::Parse(const std::string& text) {
  if (text.size() != 19) {
    return false;
  }
  // Runs of characters up to each non-digit are the year, month, day, hour, minute, second.
  int fields[6] = {};
  size_t at = 0;
  for (int& field : fields) {
    if (at > text.size()) {
      break;
    }
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      ++end;
    }
    field = std::atoi(text.substr(at, end - at).c_str());
    at = end + 1;
  }
  win::SYSTEMTIME local{};
  local.wYear = static_cast<win::WORD>(fields[0]);
  local.wMonth = static_cast<win::WORD>(fields[1]);
  local.wDay = static_cast<win::WORD>(fields[2]);
  local.wHour = static_cast<win::WORD>(fields[3]);
  local.wMinute = static_cast<win::WORD>(fields[4]);
  local.wSecond = static_cast<win::WORD>(fields[5]);
  win::SYSTEMTIME utc{};
  win::FILETIME file_time{};
  if (win::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) &&
      win::SystemTimeToFileTime(&utc, &file_time)) {
    time_ =
        (static_cast<std::int64_t>(win::FileTimeValue(file_time)) - kEpochTicks) / kTicksPerSecond;
  } else {
    time_ = -1;
  }
  return Format() == text;
}
