#include "platform/win/profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/error.h"
#include "platform/win/ini_text.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

constexpr char kSample[] =
    "; settings of the sample program\r\n"
    "[General]\r\n"
    "  Name = Ann Smith  \r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"left\r\n"
    "NoValue\r\n"
    "; Hidden=1\r\n"
    "\r\n"
    "[ Paths ]\r\n"
    "Data=C:\\Data\r\n"
    "[general]\r\n"
    "Name=second section is never read\r\n";

TEST(IniTextTest, ReadsAsWindowsReads) {
  IniText ini(kSample);
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"General", "Paths", "general"}));
  EXPECT_EQ(*ini.KeyNames("GENERAL"),
            (std::vector<std::string>{"Name", "Quoted", "Single", "Mixed", "NoValue"}));
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"general", "NAME", "Ann Smith"}, {"General", "Quoted", " padded "},
      {"General", "Single", "x"},       {"General", "Mixed", "\"left"},
      {"General", "NoValue", ""},       {"General", "Hidden", std::nullopt},
      {"paths", "data", "C:\\Data"},    {"Missing", "Name", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniTextTest, EditsKeepEveryOtherLine) {
  IniText ini(kSample);
  ini.Set("PATHS", "data", "D:\\New");
  ini.Set("Paths", "Logs", "C:\\Logs");
  ini.DeleteKey("General", "single");
  ini.Set("Extra", "On", "1");
  ini.DeleteSection("general");
  EXPECT_EQ(ini.Text(),
            "; settings of the sample program\r\n"
            "[ Paths ]\r\n"
            "data=D:\\New\r\n"
            "Logs=C:\\Logs\r\n"
            "[general]\r\n"
            "Name=second section is never read\r\n"
            "[Extra]\r\n"
            "On=1\r\n");
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteFile(machine_.c() / "app.ini", kSample);
    std::filesystem::create_directories(machine_.c() / "WINDOWS");
  }
  testing::TestMachine machine_;
};

TEST_F(ProfileTest, BufferRulesOfTheReadingCalls) {
  char buffer[64];
  EXPECT_EQ(GetPrivateProfileString("General", "Name", "", buffer, sizeof buffer, "C:\\app.ini"),
            9u);
  EXPECT_STREQ(buffer, "Ann Smith");
  EXPECT_EQ(GetPrivateProfileString("General", "Name", "", buffer, 4, "C:\\APP.INI"), 3u);
  EXPECT_STREQ(buffer, "Ann");
  EXPECT_EQ(GetPrivateProfileString("General", "Nope", "fallback  ", buffer, 64, "C:\\app.ini"),
            8u);
  EXPECT_STREQ(buffer, "fallback");
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, 64, "C:\\app.ini"),
            std::string("General\0Paths\0general\0", 22).size());
  EXPECT_EQ(std::string(buffer, 23), std::string("General\0Paths\0general\0\0", 23));
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, 10, "C:\\app.ini"), 8u);
  EXPECT_EQ(std::string(buffer, 10), std::string("General\0\0\0", 10));
  EXPECT_EQ(GetPrivateProfileString("Paths", nullptr, "", buffer, 64, "C:\\app.ini"), 5u);
  EXPECT_EQ(GetPrivateProfileString("X", "Y", "d", buffer, 64, "C:\\missing.ini"), 1u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrivateProfileInt("Paths", "Count", 7, "C:\\app.ini"), 7u);
}

TEST_F(ProfileTest, WritingCreatesChangesAndDeletes) {
  ASSERT_TRUE(WritePrivateProfileString("Sec", "Key", "value", "C:\\new.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Sec", "Other", "2", "C:\\new.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Sec", "key", nullptr, "C:\\new.ini"));
  std::ifstream in(machine_.c() / "new.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[Sec]\r\nOther=2\r\n");
  ASSERT_TRUE(WritePrivateProfileString("sec", nullptr, nullptr, "C:\\new.ini"));
  char buffer[16];
  EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, 16, "C:\\new.ini"), 0u);
  EXPECT_FALSE(WritePrivateProfileString("S", "K", "V", "C:\\No Folder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // win.ini lives in the Windows folder.
  ASSERT_TRUE(WriteProfileString("Desktop", "Wallpaper", "(None)"));
  EXPECT_TRUE(std::filesystem::exists(machine_.c() / "WINDOWS" / "win.ini"));
  EXPECT_EQ(GetProfileString("desktop", "WALLPAPER", "", buffer, 16), 6u);
  EXPECT_STREQ(buffer, "(None)");
}

}  // namespace
}  // namespace win
