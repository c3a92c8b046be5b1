#include <gtest/gtest.h>

#include "platform/res/afx_resource.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "shared/errors/bstr_utility.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"
#include "shared/errors/system_error.h"

namespace {

TEST(BstrUtilityTest, TextsInAndOut) {
  win::BSTR bstr = ToBstr("Caf\xE9");
  EXPECT_EQ(win::BstrView(bstr), u"Caf\u00E9");
  std::optional<std::string> text = TakeBstr(bstr);
  EXPECT_EQ(bstr, nullptr);
  EXPECT_EQ(text, "Caf\xE9");

  bstr = ToBstr(nullptr);
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(win::SysStringLen(bstr), 0u);
  win::SysFreeString(bstr);

  // A character the ANSI code page cannot hold is reported, not replaced.
  bstr = win::SysAllocString(u"\u4E2D");
  EXPECT_FALSE(TakeBstr(bstr).has_value());
  EXPECT_EQ(bstr, nullptr);
}

TEST(BstrUtilityTest, StringsOfTheResourceModule) {
  win::HMODULE resources = win::LoadLibrary("VrnlResSample.dll");
  ASSERT_TRUE(resources);
  const win::HINSTANCE previous = mfc::AfxGetResourceHandle();
  mfc::AfxSetResourceHandle(resources);
  win::BSTR text = LoadBstr(8000);
  EXPECT_EQ(win::BstrView(text), u"Varnell Tan Pro");
  win::SysFreeString(text);
  text = LoadBstr(40000);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(win::SysStringLen(text), 0u);
  win::SysFreeString(text);
  mfc::AfxSetResourceHandle(previous);
  win::FreeLibrary(resources);
}

TEST(BstrUtilityTest, OutParameters) {
  EXPECT_EQ(CopyToBstr("x", nullptr), win::E_POINTER);
  EXPECT_EQ(CopyWideToBstr(u"x", nullptr), win::E_POINTER);
  win::BSTR out = nullptr;
  ASSERT_EQ(CopyToBstr(nullptr, &out), win::S_OK);
  EXPECT_EQ(win::SysStringLen(out), 0u);
  win::SysFreeString(out);
  ASSERT_EQ(CopyWideToBstr(u"wide", &out), win::S_OK);
  EXPECT_EQ(win::BstrView(out), u"wide");
  win::SysFreeString(out);

  win::LONG number = 0;
  EXPECT_EQ(CopyLongToOut(17, &number), win::S_OK);
  EXPECT_EQ(number, 17);
  EXPECT_EQ(CopyLongToOut(17, nullptr), win::E_POINTER);
  win::BOOL flag = 5;
  EXPECT_EQ(CopyBoolToOut(true, &flag), win::S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(CopyBoolToOut(false, &flag), win::S_FALSE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(CopyBoolToOut(false, nullptr), win::E_POINTER);
}

TEST(StringUtilityTest, CaseOfTheAnsiCodePage) {
  EXPECT_EQ(StringUtility::CompareNoCase("Documents and Settings", "DOCUMENTS AND settings"), 0);
  EXPECT_EQ(StringUtility::CompareNoCase("\xC4rger \x8A", "\xE4RGER \x9A"), 0);
  EXPECT_LT(StringUtility::CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(StringUtility::CompareNoCase("abcd", "ABC"), 0);
  // Bytes compare unsigned: an accented letter sorts after ASCII.
  EXPECT_GT(StringUtility::CompareNoCase("\xE9", "z"), 0);
  EXPECT_EQ(StringUtility::ToUpper("a\xFF\xF7\xDF-z"), "A\x9F\xF7\xDF-Z");
  EXPECT_EQ(StringUtility::ToLower("A\x9F\xD7\xC0-Z"), "a\xFF\xD7\xE0-z");
}

TEST(SystemErrorTest, NumbersAndTheLastError) {
  SystemError error(5);
  EXPECT_EQ(error, SystemError(5));
  error = 2;
  EXPECT_EQ(error.GetError(), 2u);
  EXPECT_FALSE(error == SystemError(5));
  EXPECT_EQ(SystemError::kFileCorrupt, static_cast<win::DWORD>(-2));
  SystemError::SetLast(SystemError(183));
  EXPECT_EQ(win::GetLastError(), 183u);
  EXPECT_EQ(SystemError::Last(), SystemError(183));
}

TEST(ComExceptionTest, CarriesTheCallAndItsResult) {
  try {
    throw ComException(0, "InstalledApplication::EnterShortcutMapping", win::E_NOINTERFACE);
  } catch (const ComException& e) {
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(e.GetName(), "InstalledApplication::EnterShortcutMapping");
    EXPECT_EQ(e.GetResult(), win::E_NOINTERFACE);
    const ComException copy = e;
    EXPECT_STREQ(copy.what(), "InstalledApplication::EnterShortcutMapping");
  }
}

}  // namespace

namespace {

TEST(SystemErrorTest, MessageTexts) {
  const std::string not_found = SystemError(2).Message();
  EXPECT_EQ(not_found, "The system cannot find the file specified. ");
  EXPECT_EQ(not_found.find('\r'), std::string::npos);
  EXPECT_EQ(SystemError(2).Message(true), "Win32 error # 2");
  EXPECT_EQ(SystemError(SystemError::kFileCorrupt).Message(), "File corrupt, can not continue.");
  EXPECT_EQ(SystemError(SystemError::kFileCorrupt).Message(true),
            "File corrupt, can not continue.");
  EXPECT_EQ(SystemError(424242).Message(), "Win32 error # 424242");
  EXPECT_EQ(SystemError(0).Message(true), SystemError(0).Message());
  EXPECT_FALSE(SystemError(0).Message().empty());
}

}  // namespace
