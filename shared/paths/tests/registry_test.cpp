#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"

namespace {

machine::MachineTraits TraitsOf(machine::OsVersion os) {
  machine::MachineTraits traits;
  traits.os = os;
  traits.computer = "PATHPC";
  traits.user = "Ann";
  return traits;
}

std::vector<std::string> SubKeyNames(const RegistryKey& key) {
  std::vector<std::string> names;
  for (auto it = key.BeginSubKeys(); it != key.EndSubKeys(); ++it)
    names.push_back(it->GetName());
  return names;
}

std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RegistryPathTest, RootForms) {
  RegistryPath from_text("HKEY_LOCAL_MACHINE\\Software");
  EXPECT_EQ(from_text.GetString(), "HKLM\\Software");
  RegistryPath from_key(win::HKEY_LOCAL_MACHINE, "Software");
  EXPECT_EQ(from_key.GetString(), "HKEY_LOCAL_MACHINE\\Software");
  EXPECT_EQ(from_text.GetRootKey(), win::HKEY_LOCAL_MACHINE);
  EXPECT_EQ(from_key.GetRootKey(), win::HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(from_text == from_key);
  EXPECT_TRUE(from_text == RegistryPath("hklm\\SOFTWARE"));

  RegistryPath lower("hklm\\Software");
  EXPECT_EQ(lower.GetRootKey(), nullptr);
  EXPECT_FALSE(lower.IsValid());
  EXPECT_FALSE(RegistryPath("HKEY_NOWHERE\\x").IsValid());
  EXPECT_FALSE(RegistryPath("").IsValid());

  EXPECT_EQ(RegistryPath(win::HKEY_CURRENT_USER, "").GetString(), "HKEY_CURRENT_USER\\");
  EXPECT_EQ(RegistryPath(reinterpret_cast<win::HKEY>(0x1234), "Sub").GetString(), "Sub");
  EXPECT_EQ(RegistryPath(std::string("HKEY_USERS"), std::string(".DEFAULT")).GetString(),
            "HKU\\.DEFAULT");
  EXPECT_EQ(RegistryPath("HKEY_CURRENT_USER").GetString(), "HKCU");
}

TEST(RegistryValueTest, ConstructionBoolsAndEquality) {
  EXPECT_FALSE(RegistryValue("True", "x", win::REG_SZ).GetBool());
  EXPECT_TRUE(RegistryValue("true", "x", win::REG_SZ).GetBool());
  EXPECT_TRUE(RegistryValue("TRUE", "x", win::REG_SZ).GetBool());
  EXPECT_TRUE(RegistryValue("1", "x", win::REG_SZ).GetBool());
  EXPECT_TRUE(RegistryValue(win::DWORD{2}, "x").GetBool());
  EXPECT_FALSE(RegistryValue(win::DWORD{0}, "x").GetBool());
  win::BYTE short_data[1] = {1};
  EXPECT_TRUE(RegistryValue(win::REG_BINARY, short_data, 1, "x").GetBool());
  EXPECT_FALSE(RegistryValue(win::REG_BINARY, nullptr, 0, "x").GetBool());

  RegistryValue text("abc", "Name", win::REG_EXPAND_SZ);
  EXPECT_EQ(text.GetSize(), 4u);
  EXPECT_EQ(text.GetString(), "abc");
  EXPECT_FALSE(text == RegistryValue("abc", "name", win::REG_EXPAND_SZ));
  EXPECT_TRUE(text == RegistryValue(text));
  EXPECT_FALSE(RegistryValue().HasData());
  // A text without its terminator reads no further than the data.
  const win::BYTE unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(RegistryValue(win::REG_SZ, unterminated, 3, "x").GetString(), "abc");
}

class RegistryKeyTest : public ::testing::TestWithParam<machine::OsVersion> {};

TEST_P(RegistryKeyTest, CreateEnumerateAndDeleteTrees) {
  win::testing::TestMachine machine(TraitsOf(GetParam()));
  RegistryKey key("HKCU\\Software\\X");
  EXPECT_FALSE(key.Exists());
  EXPECT_EQ(key.GetLastError(), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(key.Create(0, RegistryKey::kFullAccess));
  EXPECT_TRUE(key.Exists());

  for (const char* name : {"beta", "Alpha", "gamma"}) {
    RegistryKey sub(key, name);
    ASSERT_TRUE(sub.Create());
    RegistryKey deeper(sub, "Inner\\Most");
    ASSERT_TRUE(deeper.Create());
  }
  ASSERT_TRUE(key.SetValue(RegistryValue("one", "First", win::REG_SZ)));
  ASSERT_TRUE(key.SetValue(RegistryValue(win::DWORD{7}, "Second")));
  EXPECT_EQ(key.GetSubKeyCount(), 3u);
  EXPECT_EQ(key.GetValueCount(), 2u);

  // The walk sees the names of the moment it started.
  std::vector<std::string> seen;
  for (auto it = key.BeginSubKeys(); !it.AtEnd(); ++it) {
    if (seen.empty())
      RegistryKey(key, "delta").Create();
    seen.push_back(it->GetName());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(SubKeyNames(key).size(), 4u);

  std::vector<std::string> values;
  for (auto it = key.BeginValues(); it != key.EndValues(); ++it) {
    ASSERT_TRUE(it.IsValid());
    values.push_back(it->GetName() + "=" + std::to_string(it->GetType()));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"First=1", "Second=4"}));
  auto back = key.EndValues();
  --back;
  EXPECT_EQ((*back).GetName(), "Second");

  // A tree goes whole, on NT because its subkeys are deleted first.
  EXPECT_TRUE(key.DeleteSubKey("beta"));
  EXPECT_FALSE(RegistryKey("HKCU\\Software\\X\\beta\\Inner").Exists());
  EXPECT_EQ(SubKeyNames(key), (std::vector<std::string>{"Alpha", "delta", "gamma"}));
  EXPECT_FALSE(key.DeleteSubKey("missing"));
  EXPECT_EQ(key.GetLastError(), static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND));
  RegistryKey software("HKCU\\Software");
  ASSERT_TRUE(software.Open(win::KEY_ALL_ACCESS));
  EXPECT_TRUE(software.DeleteSubKey("X"));
  EXPECT_FALSE(RegistryKey("HKCU\\Software\\X").Exists());
}

TEST_P(RegistryKeyTest, FindValueReadsWholeValues) {
  win::testing::TestMachine machine(TraitsOf(GetParam()));
  RegistryKey key("HKLM\\Software\\Vrnl");
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue(RegistryValue(win::REG_BINARY, nullptr, 0, "Empty")));
  std::string big(5000, 'q');
  ASSERT_TRUE(key.SetValue(RegistryValue(big, "Big", win::REG_SZ)));

  auto empty = key.FindValue("Empty");
  ASSERT_TRUE(empty.IsValid());
  EXPECT_FALSE(empty->HasData());
  EXPECT_EQ(empty->GetType(), win::REG_BINARY);
  auto found = key.FindValue("big");
  ASSERT_TRUE(found.IsValid());
  EXPECT_EQ(found->GetString(), big);
  EXPECT_EQ(found->GetName(), "big");
  ++found;
  EXPECT_TRUE(found.AtEnd());
  EXPECT_FALSE(found.IsValid());
  EXPECT_TRUE(key.FindValue("Missing") == key.EndValues());

  // A value that grew after the walk started is still read whole.
  auto walk = key.BeginValues();
  std::string bigger(40000, 'z');
  ASSERT_TRUE(key.SetValue(RegistryValue(bigger, "Empty", win::REG_SZ)));
  ASSERT_TRUE(walk.IsValid());
  EXPECT_EQ(walk->GetString(), bigger);

  RegistryKey closed("HKLM\\Software\\Vrnl");
  EXPECT_TRUE(closed.FindValue("Big") == closed.EndValues());
  EXPECT_FALSE(closed.SetValue(RegistryValue(win::DWORD{1}, "x")));
  EXPECT_FALSE(closed.DeleteValue("Big"));
}

TEST_P(RegistryKeyTest, MoveToCarriesValuesAndSubkeys) {
  win::testing::TestMachine machine(TraitsOf(GetParam()));
  RegistryKey source("HKCU\\Software\\From\\Item");
  ASSERT_TRUE(source.Create());
  ASSERT_TRUE(source.SetValue(RegistryValue("v", "Text", win::REG_SZ)));
  RegistryKey child(source, "Child\\Grand");
  ASSERT_TRUE(child.Create());
  ASSERT_TRUE(child.SetValue(RegistryValue(win::DWORD{3}, "Deep")));
  RegistryKey target("HKCU\\Software\\To");
  ASSERT_TRUE(target.Create());

  EXPECT_FALSE(source.MoveTo(source));
  ASSERT_TRUE(source.MoveTo(target));
  EXPECT_FALSE(RegistryKey("HKCU\\Software\\From\\Item").Exists());
  EXPECT_TRUE(RegistryKey("HKCU\\Software\\From").Exists());
  RegistryKey moved("HKCU\\Software\\To\\Item\\Child\\Grand");
  ASSERT_TRUE(moved.Open(win::KEY_READ));
  auto deep = moved.FindValue("Deep");
  ASSERT_TRUE(deep.IsValid());
  EXPECT_TRUE(deep->GetBool());

  RegistryKey unopened("HKCU\\Software\\To\\Item");
  EXPECT_FALSE(unopened.MoveTo(target));
}

// A new parent that is the key itself or lies below it is refused before anything is copied; a
// sibling whose name only begins like the key's is not below it.
TEST_P(RegistryKeyTest, MoveToRefusesANewParentInsideTheKey) {
  win::testing::TestMachine machine(TraitsOf(GetParam()));
  RegistryKey source("HKCU\\Software\\From\\Item");
  ASSERT_TRUE(source.Create());
  ASSERT_TRUE(source.SetValue(RegistryValue("v", "Text", win::REG_SZ)));
  ASSERT_TRUE(RegistryKey(source, "Child\\Grand").Create());

  RegistryKey child(source, "Child");
  RegistryKey same_by_path("HKEY_CURRENT_USER\\software\\FROM\\item");
  RegistryKey grand_by_path("HKCU\\Software\\From\\Item\\Child\\Grand");
  for (RegistryKey* inside : {&child, &same_by_path, &grand_by_path})
    ASSERT_TRUE(inside->Open(RegistryKey::kFullAccess));
  for (RegistryKey* inside : {&child, &same_by_path, &grand_by_path}) {
    EXPECT_FALSE(source.MoveTo(*inside));
    EXPECT_EQ(source.GetLastError(), static_cast<win::LONG>(win::ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SubKeyNames(source), std::vector<std::string>{"Child"});
    EXPECT_EQ(SubKeyNames(child), std::vector<std::string>{"Grand"});
    EXPECT_TRUE(SubKeyNames(grand_by_path).empty());
  }

  RegistryKey sibling("HKCU\\Software\\From\\ItemX");
  ASSERT_TRUE(sibling.Create());
  ASSERT_TRUE(source.MoveTo(sibling));
  EXPECT_TRUE(RegistryKey("HKCU\\Software\\From\\ItemX\\Item\\Child\\Grand").Exists());
  EXPECT_FALSE(RegistryKey("HKCU\\Software\\From\\Item").Exists());
}

// Unknown roots, empty components and names longer than the registry allows fail cleanly.
TEST(RegistryBadInputTest, BadPathsFailWithAnError) {
  win::testing::TestMachine machine(machine::MachineTraits{});
  const std::string long_name(300, 'k');
  struct Case {
    std::string path;
  } cases[] = {
      {"HKXX\\Software"},
      {"hkcu\\Software"},
      {""},
      {"HKCU\\Software\\" + long_name},
      {"HKCU\\Software\\" + std::string(5000, 'x') + "\\y"},
  };
  for (const auto& c : cases) {
    RegistryKey key(c.path);
    EXPECT_FALSE(key.Exists()) << c.path.substr(0, 40);
    EXPECT_NE(key.GetLastError(), 0) << c.path.substr(0, 40);
    EXPECT_FALSE(key.Create()) << c.path.substr(0, 40);
    EXPECT_TRUE(key.FindValue("x") == key.EndValues());
    EXPECT_FALSE(key.BeginSubKeys().IsValid());
    EXPECT_FALSE(key.DeleteSubKey("x"));
  }
  // Empty components are passed over, as the registry does.
  RegistryKey doubled("HKCU\\Software\\\\Microsoft");
  EXPECT_TRUE(doubled.Exists());
}

INSTANTIATE_TEST_SUITE_P(Families,
                         RegistryKeyTest,
                         ::testing::Values(machine::OsVersion::kWinXp, machine::OsVersion::kWin98),
                         [](const auto& info) {
                           return std::string(machine::OsShortName(info.param)) == "xp"
                                      ? std::string("NT")
                                      : std::string("Win9x");
                         });

// Another user's hive saved, loaded under HKEY_USERS, changed and unloaded through RegistryKey;
// a key whose values cannot all be copied stays where it was.
TEST(RegistryHiveTest, LoadSaveUnloadAndMoveThatCannotCopyKeepsSource) {
  win::testing::TestMachine machine(TraitsOf(machine::OsVersion::kWinXp));
  RegistryKey profile("HKCU\\Software\\Profile");
  ASSERT_TRUE(profile.Create());
  RegistryKey inner(profile, "Inner");
  ASSERT_TRUE(inner.Create());
  ASSERT_TRUE(inner.SetValue(RegistryValue("kept", "Good", win::REG_SZ)));
  ASSERT_TRUE(inner.SetValue(RegistryValue("x", "Bad", win::REG_SZ)));
  inner.Close();
  ASSERT_TRUE(profile.SaveHive("C:\\other.dat"));
  EXPECT_FALSE(RegistryKey("HKCU\\Software\\Nowhere").SaveHive("C:\\never.dat"));

  // A value the ANSI code page cannot hold cannot be read, so it cannot be copied.
  auto file = machine.c() / "other.dat";
  std::string text = ReadHostFile(file);
  auto at = text.find("\"Bad\"=\"x\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "\"Bad\"=\"\\x4e2d\"");
  std::ofstream(file, std::ios::binary) << text;

  RegistryKey other("HKEY_USERS\\Other");
  ASSERT_TRUE(other.LoadHive("C:\\other.dat"));
  {
    RegistryKey loaded("HKU\\Other\\Inner");
    ASSERT_TRUE(loaded.Open(RegistryKey::kFullAccess));
    EXPECT_EQ(loaded.FindValue("Good")->GetString(), "kept");
    RegistryKey destination("HKCU\\Software");
    ASSERT_TRUE(destination.Open(RegistryKey::kFullAccess));
    EXPECT_FALSE(loaded.MoveTo(destination));
    EXPECT_NE(loaded.GetLastError(), 0);
    ASSERT_TRUE(loaded.IsOpen());
    EXPECT_EQ(loaded.GetValueCount(), 2u);
    EXPECT_EQ(loaded.FindValue("Good")->GetString(), "kept");
    ASSERT_TRUE(loaded.SetValue(RegistryValue("while loaded", "Added", win::REG_SZ)));
  }
  ASSERT_TRUE(other.UnloadHive());
  EXPECT_FALSE(RegistryKey("HKU\\Other").Exists());
  EXPECT_NE(ReadHostFile(file).find("\"Added\"=\"while loaded\""), std::string::npos);
}

}  // namespace
