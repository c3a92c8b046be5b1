/*
 * Calls the script extension's exports that read or change the state of the machine, and checks
 * the answers they leave in the registry. The helpers below put raw registry values in place and
 * read them back; the fixture's Call hands an export its one text argument, and Result reads a
 * named value from the answer's key. Several tests reuse one key for consecutive calls, so the
 * order of preparing, calling and checking matters. GetTextualSid fills a buffer instead of
 * writing an answer, and is therefore called through its exported address.
 */
#include <array>
#include <cstdint>

#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/win/environment.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "platform/win/sid.h"
#include "platform/win/token.h"

namespace scriptext_testing {
namespace {

using MachineFunctionsTest = ScriptExtensionTest;

std::string UserKeyPath(const std::string& sub_key) {
  return std::string(kUserRoot) + "\\" + sub_key;
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes on.
void SetValue(const std::string& key_path, const RegistryValue& value) {
  RegistryKey key(key_path);
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(value));
}

// Gives nullopt both for a key that does not open and for a value that is not there.
std::optional<RegistryValue> ReadValue(const std::string& key_path, const std::string& name) {
  RegistryKey key(key_path);
  if (!key.Open(win::KEY_QUERY_VALUE))
    return std::nullopt;
  auto found = key.FindValue(name);
  if (found == key.EndValues())
    return std::nullopt;
  return *found;
}

// Builds a font record in the 16-bit layout: five little-endian numbers at bytes 0 to 9, eight
// one-byte fields at 10 to 17 and a 32-byte face name from 18, zero filled, 50 bytes in all.
std::array<win::BYTE, 50> AnsiLogFont() {
  std::array<win::BYTE, 50> record{};
  const int16_t numbers[] = {-13, 0, 900, 0, 700};
  for (int i = 0; i < 5; ++i) {
    // Low byte first: -13 is 0xFFF3 and is stored as F3 FF, 900 is 0x0384 and is stored as 84 03.
    record[2 * i] = static_cast<win::BYTE>(numbers[i]);
    record[2 * i + 1] = static_cast<win::BYTE>(static_cast<uint16_t>(numbers[i]) >> 8);
  }
  const win::BYTE flags[] = {1, 0, 1, 0, 3, 2, 1, 0x22};
  std::copy(std::begin(flags), std::end(flags), record.begin() + 10);
  const char face[] = "Caf\xe9";
  // Only the four characters are copied; the closing zero comes from the zero-filled array.
  std::copy(face, face + 4, record.begin() + 18);
  return record;
}

TEST_F(MachineFunctionsTest, LogFontIsWidenedOnlyFromA50ByteBinaryRecord) {
  const std::string key = ResultKey("LogFontA");
  auto record = AnsiLogFont();
  SetValue(key, RegistryValue(win::REG_BINARY, record.data(), 50, "LogFontA"));
  EXPECT_EQ(Call("ConvertLogFontAToW", ""), 0);
  auto wide = ReadValue(key, "LOGFONTW");
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->GetSize(), 92u);
  // The five numbers grow to 32 bits with their sign kept, so -13 becomes F3 FF FF FF. The eight
  // single bytes move unchanged to offset 20, and the name starts at 28 with two bytes per
  // character: 5 * 4 + 8 + 32 * 2 = 92.
  std::array<win::BYTE, 92> expected{};
  const win::BYTE head[] = {0xf3, 0xff, 0xff, 0xff, 0,    0,    0,   0, 0x84, 0x03, 0,    0,
                            0,    0,    0,    0,    0xbc, 0x02, 0,   0, 1,    0,    1,    0,
                            3,    2,    1,    0x22, 'C',  0,    'a', 0, 'f',  0,    0xe9, 0};
  std::copy(std::begin(head), std::end(head), expected.begin());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wide->GetData()));

  // "clear" removes the whole key, including the source value, so the cases below start without an
  // old LOGFONTW.
  Call("ConvertLogFontAToW", "clear");
  EXPECT_FALSE(RegistryKey(key).Exists());

  // One byte under and one over the record size; neither may produce a wide record.
  for (win::DWORD size : {49u, 51u}) {
    std::array<win::BYTE, 51> longer{};
    SetValue(key, RegistryValue(win::REG_BINARY, longer.data(), size, "LogFontA"));
    Call("ConvertLogFontAToW", "");
    EXPECT_FALSE(ReadValue(key, "LOGFONTW")) << size;
  }
  // A string value must not pass for the binary record.
  SetValue(key, RegistryValue(std::string(50, 'x'), "LogFontA", win::REG_SZ));
  Call("ConvertLogFontAToW", "");
  EXPECT_FALSE(ReadValue(key, "LOGFONTW"));
}

TEST_F(MachineFunctionsTest, ShortPathUsesTheNamesTheMachineKeeps) {
  // The folders have to exist, since the system gives a short name only for a path it can find.
  ASSERT_TRUE(win::CreateDirectory("C:\\Program Files", nullptr));
  ASSERT_TRUE(win::CreateDirectory("C:\\Program Files\\Long Folder Name", nullptr));
  char expected[win::MAX_PATH];
  ASSERT_GT(win::GetShortPathName("C:\\Program Files\\Long Folder Name", expected, sizeof expected),
            0u);
  // The file itself does not exist: the folder part is still shortened and the leaf is kept as
  // given.
  Call("FullPathToShortPath", "C:\\Program Files\\Long Folder Name\\missing file.txt");
  EXPECT_EQ(Result("FullPathToShortPath", "ShortPath"),
            std::string(expected) + "\\missing file.txt");
  // Without a "~" the folder would have no distinct short name, and the comparison above would
  // prove nothing.
  EXPECT_NE(std::string(expected).find('~'), std::string::npos);
}

TEST_F(MachineFunctionsTest, ValueTypeIsNamedPerTypeAndEmptyWhenMissing) {
  const std::string key = "HKLM\\Software\\Types";
  SetValue(key, RegistryValue(std::string("x"), "Text", win::REG_SZ));
  SetValue(key, RegistryValue(std::string("%x%"), "Expand", win::REG_EXPAND_SZ));
  SetValue(key, RegistryValue(win::DWORD{7}, "Number"));
  SetValue(key, RegistryValue(win::REG_BINARY, nullptr, 0, "Bytes"));
  SetValue(key, RegistryValue(std::string("a"), "Multi", win::REG_MULTI_SZ));
  // Arguments are root, key and value name. An unknown root, a missing key and a missing value
  // give an empty text that replaces the previous answer, while a binary value without data still
  // has its type named.
  const std::pair<const char*, const char*> cases[] = {
      {"HKLM;Software\\Types;Text", "CString"},
      {"HKLM;Software\\Types;Expand", "EXPAND_STRING"},
      {"HKLM;Software\\Types;Number", "DWORD"},
      {"HKLM;Software\\Types;Bytes", "BINARY"},
      {"HKLM;Software\\Types;Multi", "MULTI_STRING"},
      {"HKLM;Software\\Missing;x", ""},
      {"HKLM;Software\\Types;Missing", ""},
      {"HKXX;Software\\Types;Text", ""},
  };
  for (const auto& [argument, type] : cases) {
    Call("GetValueType", argument);
    EXPECT_EQ(Result("ValueType", "Type"), type) << argument;
  }
}

TEST_F(MachineFunctionsTest, NextMailAccountFollowsTheHighestNumber) {
  Call("GetNextOMIAccount", "Software\\Mail\\Accounts");
  EXPECT_EQ(Result("NextOMIAccount", "Account"), "00000001");
  for (const char* name : {"00000001", "00000002", "00000005"})
    ASSERT_TRUE(RegistryKey(std::string("HKCU\\Software\\Mail\\Accounts\\") + name).Create());
  // The gap at 3 and 4 is not filled: the highest number is 5, so the answer is 6, padded to eight
  // digits.
  Call("GetNextOMIAccount", "Software\\Mail\\Accounts");
  EXPECT_EQ(Result("NextOMIAccount", "Account"), "00000006");
}

TEST_F(MachineFunctionsTest, StringValuesAndKeysBelowTheRoot) {
  // Only the first two semicolons separate; the later ones belong to the text.
  Call("SetStringValue", "Software\\App\\Sub;Name;Text;with;semicolons");
  auto value = ReadValue(UserKeyPath("Software\\App\\Sub"), "Name");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->GetString(), "Text;with;semicolons");
  // An empty path, a single component and a path with an empty last component must delete nothing.
  for (const char* nothing : {"", "Software", "Software\\App\\"}) {
    Call("DeleteRegKey", nothing);
    EXPECT_TRUE(RegistryKey(UserKeyPath("Software\\App\\Sub")).Exists()) << nothing;
  }
  Call("DeleteRegKey", "Software\\App");
  EXPECT_FALSE(RegistryKey(UserKeyPath("Software\\App")).Exists());
  EXPECT_TRUE(RegistryKey(UserKeyPath("Software")).Exists());
}

TEST_F(MachineFunctionsTest, UserValuesAndTheirVariables) {
  ASSERT_TRUE(win::SetEnvironmentVariable("TEMP", "C:\\Temp"));
  // The first eleven characters name the value, "UserName003", and the rest is its text.
  Call("AddUser", "UserName003C:\\Profiles\\Ann");
  // The changed directory goes under the same name with a "d" in front, with its variables
  // replaced.
  Call("ChangeTokenUserDirectory", "UserName003%TEMP%\\x");
  Call("ChangeTokenUserDirectory", "UserName004%NOT_SET_ANYWHERE%\\x");
  // Ten characters are too short for a name, so no value is added and the count below stays at
  // three.
  Call("AddUser", "UserName00");
  EXPECT_EQ(Result("UserNames", "UserName003"), "C:\\Profiles\\Ann");
  EXPECT_EQ(Result("UserNames", "dUserName003"), "C:\\Temp\\x");
  EXPECT_EQ(Result("UserNames", "dUserName004"), "");
  EXPECT_EQ(ValueCount("UserNames"), 3u);
  Call("AddUser", "");
  EXPECT_EQ(ValueCount("UserNames"), 0u);
}

TEST_F(MachineFunctionsTest, DomainUserComparesTheDomainParts) {
  auto sids = win::TokenSids();
  ASSERT_FALSE(sids.empty());
  std::string own = win::SidToText(sids.front().data());
  // Differs from the token's SID only in the last number, so the domain part is equal and the
  // answer is still "No".
  std::string same_domain = own.substr(0, own.rfind('-')) + "-4242";
  const std::pair<std::string, const char*> cases[] = {
      {own, "No"},
      {same_domain, "No"},
      {"S-1-5-21-1-2-3-1000", "Yes"},
      {"not a sid", "No"},
  };
  for (const auto& [sid, answer] : cases) {
    Call("IsDomainUser", sid);
    EXPECT_EQ(Result("DomainUsers", sid), answer) << sid;
  }
}

TEST_F(MachineFunctionsTest, TextualSidChecksTheBufferAndWritesTheAuthority) {
  using TextualSid = win::BOOL (*)(win::PSID, char*, win::DWORD*);
  auto textual = reinterpret_cast<TextualSid>(Export("GetTextualSid"));
  ASSERT_NE(textual, nullptr);
  auto nt = win::SidFromText("S-1-5-21-10-20-30-1000");
  ASSERT_TRUE(nt);
  char buffer[128];
  win::DWORD size = 10;
  EXPECT_FALSE(textual(nt->data(), buffer, &size));
  // The size asked for is an upper estimate from the five subauthorities, 28 + 12 * 5 = 88, though
  // the text has only 22 characters.
  EXPECT_EQ(size, 28u + 12u * 5u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  // The size is both input and output, so it is set back to the real capacity before a further
  // call.
  size = sizeof buffer;
  ASSERT_TRUE(textual(nt->data(), buffer, &size));
  EXPECT_STREQ(buffer, "S-1-5-21-10-20-30-1000");

  // Revision 1, one subauthority, six authority bytes with the highest first, then a little-endian
  // 7. This authority does not fit in 32 bits and is written as twelve hexadecimal digits instead
  // of a decimal number.
  std::vector<win::BYTE> wide_authority = {1, 1, 0x12, 0x34, 0, 0, 0, 0x56, 7, 0, 0, 0};
  size = sizeof buffer;
  ASSERT_TRUE(textual(wide_authority.data(), buffer, &size));
  EXPECT_STREQ(buffer, "S-1-0x123400000056-7");
  win::BYTE invalid[8] = {9, 0};
  EXPECT_FALSE(textual(invalid, buffer, &size));
}

}  // namespace
}  // namespace scriptext_testing
