#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/ini_section.h"
#include "shared/paths/ini_value.h"

namespace {

TEST(IniPathTest, SplitTable) {
  struct Case {
    const char* text;
    const char* file;
    const char* section;
    const char* key;
  } cases[] = {
      {"C:\\cfg\\app.INI\\Main\\Colour", "C:\\cfg\\app.INI", "Main", "Colour"},
      {"C:\\cfg\\app.ini\\Main\\a\\b", "C:\\cfg\\app.ini", "Main", "a\\b"},
      {"C:\\cfg\\app.ini", "C:\\cfg\\app.ini", "", ""},
      {"C:\\cfg\\app.ini\\", "C:\\cfg\\app.ini", "", ""},
      {"C:\\x.ini\\app.ini\\S\\K", "C:\\x.ini", "app.ini", "S\\K"},
      {"settings.cfg\\S\\K", "settings.cfg", "S", "K"},
      {"C:\\d\\f.cfg\\S\\K", "C:", "d", "f.cfg\\S\\K"},
      {"C:\\cfg\\app.inix\\S", "C:", "cfg", "app.inix\\S"},
      {"plain", "plain", "", ""},
      {"", "", "", ""},
      {"\\\\", "", "", ""},
      {"a.ini\\S[092]T\\K", "a.ini", "S\\T", "K"},
  };
  for (const auto& c : cases) {
    std::string file = "x", section = "x", key = "x";
    IniPath(c.text).Split(&file, &section, &key, true);
    EXPECT_EQ(file, c.file) << c.text;
    EXPECT_EQ(section, c.section) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
}

TEST(IniPathTest, EscapesAndParts) {
  IniPath path("C:\\cfg\\app.ini");
  path.SetParts("", "A\\B", "");
  EXPECT_EQ(path.GetString(), "C:\\cfg\\app.ini\\A[092]B");
  EXPECT_EQ(path.GetSection(), "A\\B");
  path.SetKey("k\\1");
  EXPECT_EQ(path.GetString(), "C:\\cfg\\app.ini\\A[092]B\\k[092]1");
  EXPECT_EQ(path.GetKey(), "k\\1");
  path.SetKey("");
  EXPECT_EQ(path.GetString(), "C:\\cfg\\app.ini\\A[092]B");

  IniPath key_only("C:\\cfg\\app.ini");
  key_only.SetParts("", "", "K");
  EXPECT_EQ(key_only.GetString(), "C:\\cfg\\app.ini\\\\K");
  EXPECT_TRUE(IniPath("c:\\A.ini\\s") == IniPath("C:\\a.INI\\S"));

  struct Case {
    const char* escaped;
    std::string plain;
  } cases[] = {
      {"A[092]B", "A\\B"}, {"[065][066]", "AB"},   {"[348]", "\\"}, {"a[b]", "a[b]"},
      {"end[", "end["},    {"[091]092]", "[092]"}, {"[92", "\\"},   {"[0]", std::string(1, '\0')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IniPath::Unescape(c.escaped), c.plain) << c.escaped;
}

class IniFileTest : public ::testing::Test {
 protected:
  IniFileTest() : machine_(machine::MachineTraits{}) {
    machine_.WriteFile(machine_.c() / "cfg" / "app.ini",
                       "[Main]\r\nColour=red\r\nCount= 42 \r\nFlag=True\r\nEmpty=\r\n"
                       "garbage line without equals\r\n[Second\r\n=novalue\r\n"
                       "[Other]\r\nName=x\r\n");
  }
  win::testing::TestMachine machine_;
};

TEST_F(IniFileTest, SectionsAndValuesReadWrittenAndEnumerated) {
  const FilePath file("C:\\cfg\\app.ini");
  std::vector<std::string> sections;
  for (IniSection::Iterator it(file); it.IsValid(); ++it)
    sections.push_back(it->GetName());
  ASSERT_GE(sections.size(), 2u);
  EXPECT_EQ(sections.front(), "Main");
  EXPECT_EQ(sections.back(), "Other");

  IniSection main(file, "Main");
  std::vector<std::string> keys;
  for (auto it = main.GetValues(); it.IsValid(); ++it)
    keys.push_back(it->GetKey() + "=" + it->GetString());
  EXPECT_EQ(keys[0], "Colour=red");
  EXPECT_EQ(keys[1], "Count=42");

  IniValue count(IniPath("C:\\cfg\\app.ini\\Main\\Count"));
  EXPECT_EQ(count.GetInt(), 42);
  EXPECT_TRUE(IniValue(file, "Main", "Flag").GetBool());
  EXPECT_FALSE(IniValue(file, "Main", "Colour").GetBool());
  EXPECT_TRUE(IniValue(file, "Main", "Empty").Exists());
  EXPECT_FALSE(IniValue(file, "Main", "Missing").Exists());
  EXPECT_EQ(IniValue(file, "Nowhere", "Colour").GetString(), "");

  IniValue added(main, "New\\Key");
  EXPECT_TRUE(added.SetString("yes"));
  EXPECT_EQ(added.GetPath().GetString(), "C:\\cfg\\app.ini\\Main\\New[092]Key");
  EXPECT_EQ(IniValue(added.GetPath()).GetString(), "yes");
  EXPECT_TRUE(added.SetBool(false));
  EXPECT_EQ(added.GetString(), "0");
  EXPECT_TRUE(added.Delete());
  EXPECT_FALSE(added.Exists());

  std::string long_text(1000, 'v');
  IniValue big(file, "Other", "Big");
  big.SetString(long_text);
  EXPECT_EQ(IniValue(file, "Other", "Big").GetString(), long_text);

  IniSection other(file, "Other");
  EXPECT_TRUE(other.Delete());
  EXPECT_EQ(IniValue(file, "Other", "Name").GetString(), "");
  EXPECT_FALSE(IniValue(file, "Other", "Name").Exists());

  // A file that is not there reads as empty.
  EXPECT_FALSE(IniSection::Iterator(FilePath("C:\\none.ini")).IsValid());
  EXPECT_FALSE(IniValue(FilePath("C:\\none.ini"), "S", "K").Exists());
}

TEST(IniValueTest, HeldTextsAndBools) {
  IniValue held;
  EXPECT_TRUE(held.IsValid());
  EXPECT_FALSE(held.IsLive());
  struct Case {
    const char* text;
    bool flag;
    int number;
  } cases[] = {{"yes", false, 0}, {"True", true, 0}, {"1", true, 1}, {" -12x", false, -12}};
  for (const auto& c : cases) {
    held.SetString(c.text);
    EXPECT_EQ(held.GetBool(), c.flag) << c.text;
    EXPECT_EQ(held.GetInt(), c.number) << c.text;
  }
  EXPECT_FALSE(IniValue(FilePath(""), "S", "K").IsValid());
  EXPECT_TRUE(IniSection(FilePath("C:\\a.ini"), "S") == IniSection(IniPath("c:\\A.ini\\S")));
}

}  // namespace
