#include "platform/win/locale_info.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/date_format.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

void SetUserLocale(const std::string& locale) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(locale.c_str()),
                static_cast<DWORD>(locale.size() + 1));
  RegCloseKey(key);
}

std::string Info(LCID locale, LCTYPE type) {
  char text[16] = {};
  return GetLocaleInfo(locale, type, text, sizeof text) > 0 ? std::string(text) : "<failed>";
}

TEST(LocaleInfoTest, TheUserLocaleOfTheMachineAnswers) {
  testing::TestMachine machine(machine::MachineTraits{});
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), "ENU");
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);

  SetUserLocale("00000407");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), "DEU");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE), "0407");
  EXPECT_EQ(Info(0x040C, LOCALE_SABBREVLANGNAME), "FRA");
  // A locale text that is no number: English (United States).
  SetUserLocale("German");
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME), "ENU");
}

TEST(LocaleInfoTest, SizesAndErrors) {
  testing::TestMachine machine(machine::MachineTraits{});
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, nullptr, 0), 4);
  char small[3] = {};
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char text[8] = {};
  EXPECT_EQ(GetLocaleInfo(0x7777, LOCALE_SABBREVLANGNAME, text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x9999, text, sizeof text), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

}  // namespace
}  // namespace win
