#include "platform/win/locale_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/date_format.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace win {
namespace {

constexpr LCID kEnglishUnitedStates = 0x0409;

struct LocaleRow {
  LCID locale;
  const char* abbreviated_language;
};

constexpr LocaleRow kLocales[] = {
    {0x0404, "CHT"}, {0x0405, "CSY"}, {0x0406, "DAN"}, {0x0407, "DEU"}, {0x0408, "ELL"},
    {0x0409, "ENU"}, {0x040A, "ESP"}, {0x040B, "FIN"}, {0x040C, "FRA"}, {0x040E, "HUN"},
    {0x0410, "ITA"}, {0x0411, "JPN"}, {0x0412, "KOR"}, {0x0413, "NLD"}, {0x0414, "NOR"},
    {0x0415, "PLK"}, {0x0416, "PTB"}, {0x0419, "RUS"}, {0x041D, "SVE"}, {0x041F, "TRK"},
    {0x0804, "CHS"}, {0x0807, "DES"}, {0x0809, "ENG"}, {0x080A, "ESM"}, {0x080C, "FRB"},
    {0x0813, "NLB"}, {0x0816, "PTG"}, {0x0C07, "DEA"}, {0x0C09, "ENA"}, {0x0C0A, "ESN"},
    {0x0C0C, "FRC"}, {0x1009, "ENC"}, {0x100C, "FRS"},
};

const LocaleRow* FindLocale(LCID locale) {
  for (const LocaleRow& row : kLocales) {
    if (row.locale == locale)
      return &row;
  }
  return nullptr;
}

// The hexadecimal "Locale" the user chose; English (United States) when it is missing or bad.
LCID UserLocale() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return kEnglishUnitedStates;
  }
  char text[16] = {};
  DWORD type = 0;
  DWORD size = sizeof text - 1;
  const LONG read =
      RegQueryValueEx(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ)
    return kEnglishUnitedStates;
  char* end = nullptr;
  const unsigned long locale = std::strtoul(text, &end, 16);
  return end != text && locale != 0 && locale <= 0xFFFFFFFFul ? static_cast<LCID>(locale)
                                                              : kEnglishUnitedStates;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

LCID GetUserDefaultLCID() {
  return UserLocale();
}

LANGID GetUserDefaultLangID() {
  return static_cast<LANGID>(UserLocale() & 0xFFFF);
}

int GetLocaleInfo(LCID locale, LCTYPE type, char* buffer, int buffer_size) {
  if (buffer_size < 0 || (buffer_size > 0 && !buffer))
    return Fail(ERROR_INVALID_PARAMETER);
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_NEUTRAL)
    locale = UserLocale();
  const LocaleRow* row = FindLocale(locale & 0xFFFF);
  if (!row)
    return Fail(ERROR_INVALID_PARAMETER);
  std::string text;
  switch (type) {
    case LOCALE_ILANGUAGE: {
      char number[8];
      std::snprintf(number, sizeof number, "%04x", static_cast<unsigned>(row->locale));
      text = number;
      break;
    }
    case LOCALE_SABBREVLANGNAME:
      text = row->abbreviated_language;
      break;
    default:
      return Fail(ERROR_INVALID_FLAGS);
  }
  const int needed = static_cast<int>(text.size()) + 1;
  if (buffer_size == 0)
    return needed;
  if (buffer_size < needed)
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), static_cast<std::size_t>(needed));
  return needed;
}

}  // namespace win
