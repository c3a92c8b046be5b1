#include "shared/xml/xml_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace {

bool InRange(XMLTime::Time time) {
  return time >= 0 && time <= std::numeric_limits<std::int32_t>::max();
}

// Local time as the C library sees it, with its daylight saving rules.
bool ToLocal(XMLTime::Time time, std::tm& local) {
  if (!InRange(time)) {
    return false;
  }
  const std::time_t value = static_cast<std::time_t>(time);
  return localtime_r(&value, &local) != nullptr;
}

}  // namespace

XMLTime::XMLTime() : time_(static_cast<Time>(std::time(nullptr))) {}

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
  win::SYSTEMTIME result{};
  std::tm local{};
  if (!ToLocal(time_, local)) {
    return result;
  }
  result.wYear = static_cast<win::WORD>(local.tm_year + 1900);
  result.wMonth = static_cast<win::WORD>(local.tm_mon + 1);
  result.wDayOfWeek = static_cast<win::WORD>(local.tm_wday);
  result.wDay = static_cast<win::WORD>(local.tm_mday);
  result.wHour = static_cast<win::WORD>(local.tm_hour);
  result.wMinute = static_cast<win::WORD>(local.tm_min);
  result.wSecond = static_cast<win::WORD>(local.tm_sec);
  return result;
}

std::string XMLTime::Format() const {
  std::tm local{};
  if (!ToLocal(time_, local)) {
    return std::string();
  }
  char buffer[32];
  if (std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &local) != 19) {
    return std::string();
  }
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
  std::tm local{};
  local.tm_year = fields[0] - 1900;
  local.tm_mon = fields[1] - 1;
  local.tm_mday = fields[2];
  local.tm_hour = fields[3];
  local.tm_min = fields[4];
  local.tm_sec = fields[5];
  local.tm_isdst = -1;
  const std::time_t made = std::mktime(&local);
  time_ = made == static_cast<std::time_t>(-1) ? -1 : static_cast<Time>(made);
  return Format() == text;
}
