/*
 * Runs INF sections, their iterators and the file installer against a small INF on a test machine.
 * The fixture writes that file before each test, and the tests open sections on it by path. They
 * cover invalid sections, walking and copying iterators, key lookup, and installs with a missing
 * and a present source.
 */
#include "extensions/printer/inf/inf_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extensions/printer/inf/inf_key.h"
#include "extensions/printer/inf/install_files_from_inf_section.h"
#include "platform/ui/responder.h"
#include "platform/win/registry.h"
#include "platform/win/setup_file_queue.h"
#include "platform/win/tests/test_machine.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

namespace {

constexpr char kInf[] = "C:\\drivers.inf";

class INFSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // LASER5 names one file directly with "@" and one through the LaserHelp section, so an install
    // covers both forms. Id 66000 has no folder until a test assigns one.
    machine_.WriteFile(machine_.c() / "drivers.inf",
                       "[Models]\r\n"
                       "Laser 5 = LASER5, laser5.ini\r\n"
                       "Inkjet = INKJET\r\n"
                       "plain.dll\r\n"
                       "[LASER5]\r\nCopyFiles=@laser5.dll,LaserHelp\r\n"
                       "[LaserHelp]\r\nlaser5.hlp\r\n"
                       "[DestinationDirs]\r\nDefaultDestDir=66000\r\n");
  }

  win::testing::TestMachine machine_;
};

TEST_F(INFSectionTest, AMissingSectionOrFileIsInvalid) {
  // The first case has the file but not the section; the second has no file at all.
  for (const auto& [name, path] : std::vector<std::pair<std::string, std::string>>{
           {"Nowhere", kInf}, {"Models", "C:\\missing.inf"}}) {
    INFSection section(name, path);
    EXPECT_FALSE(section.Open());
    EXPECT_FALSE(section.GetKey("Laser 5").IsValid());
    EXPECT_FALSE(INFKeyIterator(section).IsValid());
  }
}

TEST_F(INFSectionTest, LinesIterateAsKeysAndValuesThenEnd) {
  // The file spells it "Models": section names are matched without regard to case too.
  INFSection section("models", kInf);
  ASSERT_TRUE(section.Open());
  INFKeyIterator it(section);
  std::vector<INFKey> keys;
  for (; it.IsValid(); ++it)
    keys.push_back(*it);
  // The space after the comma in "LASER5, laser5.ini" is gone, as the value is built from the
  // line's fields. The line without "=" becomes a key with an empty value.
  EXPECT_EQ(keys, (std::vector<INFKey>{INFKey("Laser 5", "LASER5,laser5.ini"),
                                       INFKey("Inkjet", "INKJET"), INFKey("plain.dll", "")}));
  EXPECT_FALSE(it.IsValid());
}

TEST_F(INFSectionTest, CopiesOfIteratorsAndSectionsStandOnTheirOwn) {
  auto section = std::make_unique<INFSection>("Models", kInf);
  ASSERT_TRUE(section->Open());
  INFKeyIterator it(*section);
  INFSection copy = *section;
  EXPECT_EQ(copy, *section);
  // Destroying the section closes its handle; the iterator must go on working from the file its
  // own copy opened.
  section.reset();
  INFKeyIterator before = it++;
  EXPECT_EQ(before->key(), "Laser 5");
  EXPECT_EQ(it->key(), "Inkjet");
  // Moving the older iterator must not disturb the other: it reaches "Inkjet" while the other goes
  // on from there to "plain.dll".
  ++before;
  EXPECT_EQ(before->key(), "Inkjet");
  EXPECT_EQ((++it)->key(), "plain.dll");
  EXPECT_TRUE(copy.IsValid());
}

TEST_F(INFSectionTest, KeysAreFoundWithoutRegardToCase) {
  INFSection section("Models", kInf);
  ASSERT_TRUE(section.Open());
  INFKeyIterator found = section.GetKey("LASER 5");
  ASSERT_TRUE(found.IsValid());
  // The key comes back in the caller's spelling, not as the file's "Laser 5".
  EXPECT_EQ(*found, INFKey("LASER 5", "LASER5,laser5.ini"));
  EXPECT_EQ((++found)->key(), "Inkjet");
  // The start of a key is not a match.
  EXPECT_FALSE(section.GetKey("Laser").IsValid());
  EXPECT_FALSE(INFKey("", "value").IsValid());
}

TEST_F(INFSectionTest, InstallCopiesFromTheSetupSourceOrFailsWithoutAsking) {
  machine_.WriteFile(machine_.c() / "setup" / "laser5.dll", "driver");
  machine_.WriteFile(machine_.c() / "setup" / "laser5.hlp", "help");
  RegistryKey setup("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup");
  ASSERT_TRUE(setup.Create());
  // This must be in the registry before the installer is constructed, since that is when the
  // default root is read.
  ASSERT_TRUE(setup.SetValue(RegistryValue("C:\\setup", "SourcePath", win::REG_SZ)));

  INFSection section("LASER5", kInf);
  ASSERT_TRUE(section.Open());
  InstallFilesFromINFSection install(section);
  EXPECT_EQ(install.source_root(), "C:\\setup");
  ASSERT_TRUE(install.SetDirectoryId(66000, "C:\\target"));
  // Ids below 0x8000 belong to the system and cannot be assigned; 66000 lies above that limit.
  EXPECT_FALSE(install.SetDirectoryId(11, "C:\\elsewhere"));

  // Twice, as the answer to a missing source alternates between abort and retry; no prompt.
  ui::Responder::Instance().Reset();
  install.set_source_root("C:\\nowhere");
  // The absolute source flag makes setup take files straight from the root, without the source
  // disk sections this INF lacks.
  const win::UINT flags = win::SP_COPY_FORCE_NOOVERWRITE | win::SP_COPY_SOURCE_ABSOLUTE;
  EXPECT_FALSE(install.Install(true, flags));
  EXPECT_FALSE(install.Install(true, flags));
  EXPECT_FALSE(std::filesystem::exists(machine_.c() / "target" / "laser5.dll"));
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
  // Prompts allowed: the default callback asks, and nobody here answers.
  EXPECT_FALSE(install.Install(false, flags));
  // Exactly one prompt also shows that the two suppressed installs before it added none.
  ASSERT_EQ(ui::Responder::Instance().Shown().size(), 1u);
  EXPECT_EQ(ui::Responder::Instance().Shown()[0].caption, "Files Needed");

  install.set_source_root("C:\\setup");
  // The same object installs again after three failures, so leftovers of a failed queue must not
  // get in the way.
  EXPECT_TRUE(install.Install(true, flags));
  EXPECT_TRUE(std::filesystem::exists(machine_.c() / "target" / "laser5.dll"));
  EXPECT_TRUE(std::filesystem::exists(machine_.c() / "target" / "laser5.hlp"));
}

}  // namespace
