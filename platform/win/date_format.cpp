#include "platform/win/date_format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win/civil_time.h"
#include "platform/win/error.h"
#include "platform/win/system_time.h"

namespace win {
namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr char kShortDate[] = "M/d/yyyy";
constexpr char kLongDate[] = "dddd, MMMM dd, yyyy";
constexpr char kTime[] = "h:mm:ss tt";

std::string Number(unsigned value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*u", width, value);
  return text;
}

// Expands `picture`; `field` gives the text of a run of one letter repeated `count` times, or
// nothing when the letter is not a picture letter (it is then copied as it stands).
template <class Field>
std::string Expand(std::string_view picture, Field field) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    char c = picture[i];
    if (c == '\'' && i + 1 < picture.size() && picture[i + 1] == '\'') {
      out += '\'';
      i += 2;
      continue;
    }
    if (c == '\'') {
      std::size_t j = i + 1;
      while (j < picture.size()) {
        if (picture[j] == '\'') {
          if (j + 1 < picture.size() && picture[j + 1] == '\'') {
            out += '\'';
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      i = j + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c)
      ++run;
    if (!field(c, run, &out))
      out.append(run, c);
    i += run;
  }
  return out;
}

int Deliver(const std::string& text, char* buffer, int buffer_size) {
  int needed = static_cast<int>(text.size()) + 1;
  if (buffer_size == 0)
    return needed;
  if (!buffer || buffer_size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), needed);
  return needed;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

SYSTEMTIME NowOr(const SYSTEMTIME* given) {
  if (given)
    return *given;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

}  // namespace

LCID GetSystemDefaultLCID() {
  return 0x0409;
}

LANGID GetSystemDefaultLangID() {
  return 0x0409;
}

int GetDateFormat(LCID,
                  DWORD flags,
                  const SYSTEMTIME* date,
                  const char* format,
                  char* buffer,
                  int buffer_size) {
  if (buffer_size < 0)
    return Fail(ERROR_INVALID_PARAMETER);
  if (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))
    return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME when = NowOr(date);
  auto ticks = TicksFromSystemTime(when);
  if (!ticks)
    return Fail(ERROR_INVALID_PARAMETER);
  // The day of the week comes from the date, whatever the caller put there.
  when.wDayOfWeek = SystemTimeFromTicks(*ticks).wDayOfWeek;
  const char* picture = format ? format : (flags & DATE_LONGDATE) ? kLongDate : kShortDate;
  std::string text = Expand(picture, [&](char c, std::size_t run, std::string* out) {
    switch (c) {
      case 'd':
        if (run <= 2)
          *out += Number(when.wDay, static_cast<int>(run));
        else if (run == 3)
          *out += std::string(kDayNames[when.wDayOfWeek]).substr(0, 3);
        else
          *out += kDayNames[when.wDayOfWeek];
        return true;
      case 'M':
        if (run <= 2)
          *out += Number(when.wMonth, static_cast<int>(run));
        else if (run == 3)
          *out += std::string(kMonthNames[when.wMonth - 1]).substr(0, 3);
        else
          *out += kMonthNames[when.wMonth - 1];
        return true;
      case 'y':
        if (run == 1)
          *out += Number(when.wYear % 100, 1);
        else if (run == 2)
          *out += Number(when.wYear % 100, 2);
        else
          *out += Number(when.wYear, 4);
        return true;
      case 'g':
        *out += "A.D.";
        return true;
      default:
        return false;
    }
  });
  return Deliver(text, buffer, buffer_size);
}

int GetTimeFormat(LCID,
                  DWORD flags,
                  const SYSTEMTIME* time,
                  const char* format,
                  char* buffer,
                  int buffer_size) {
  if (buffer_size < 0)
    return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME when = NowOr(time);
  if (when.wHour > 23 || when.wMinute > 59 || when.wSecond > 59 || when.wMilliseconds > 999)
    return Fail(ERROR_INVALID_PARAMETER);
  std::string picture = format ? format : kTime;
  if (!format) {
    if (flags & TIME_NOMINUTESORSECONDS)
      picture = "h tt";
    else if (flags & TIME_NOSECONDS)
      picture = "h:mm tt";
    if (flags & TIME_NOTIMEMARKER)
      picture = picture.substr(0, picture.find(" tt"));
    if (flags & TIME_FORCE24HOURFORMAT)
      picture[0] = 'H';
  }
  bool force24 = flags & TIME_FORCE24HOURFORMAT;
  std::string text = Expand(picture, [&](char c, std::size_t run, std::string* out) {
    int width = run >= 2 ? 2 : 1;
    switch (c) {
      case 'h':
        if (force24) {
          *out += Number(when.wHour, width);
        } else {
          unsigned hour = when.wHour % 12;
          *out += Number(hour ? hour : 12, width);
        }
        return true;
      case 'H':
        *out += Number(when.wHour, width);
        return true;
      case 'm':
        *out += Number(when.wMinute, width);
        return true;
      case 's':
        *out += Number(when.wSecond, width);
        return true;
      case 't':
        *out += std::string(when.wHour < 12 ? "AM" : "PM").substr(0, run >= 2 ? 2 : 1);
        return true;
      default:
        return false;
    }
  });
  return Deliver(text, buffer, buffer_size);
}

}  // namespace win
