#include "shared/files/file_version_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"
#include "shared/files/file_helpers.h"
#include "shared/files/tests/version_file.h"

namespace {

using version_file::VersionFile;

class FileVersionInfoTest : public ::testing::Test {
 protected:
  win::testing::TestMachine machine_;
};

TEST_F(FileVersionInfoTest, VersionTextsOfFilesWithAVersionBlock) {
  machine_.WriteFile(machine_.c() / "four.dat", VersionFile(0x00050001, 0x00000001));
  machine_.WriteFile(machine_.c() / "two.dat", VersionFile(0x00050001, 0));
  machine_.WriteFile(machine_.c() / "none.dat", "no version here");
  FileVersionInfo four("C:\\four.dat");
  EXPECT_EQ(four.GetVersionText(false), "v5.1.0.1");
  EXPECT_EQ(four.GetVersionText(true), "v7.0");
  EXPECT_EQ(four.GetFixedVersion(false), 0x0005000100000001u);
  EXPECT_EQ(FileVersionInfo("C:\\two.dat").GetVersionText(false), "v5.1");
  FileVersionInfo none("C:\\none.dat");
  EXPECT_EQ(none.GetVersionText(false), "v0.0");
  EXPECT_EQ(none.GetFixedVersion(false), 0u);
  win::VS_FIXEDFILEINFO info{};
  EXPECT_FALSE(GetFixedFileInfo("C:\\none.dat", &info));
  ASSERT_TRUE(GetFixedFileInfo("C:\\four.dat", &info));
  EXPECT_EQ(info.dwFileVersionLS, 1u);

  FileVersionInfo copy(four);
  EXPECT_TRUE(copy == four);
  EXPECT_FALSE(copy == none);
  EXPECT_TRUE(none == FileVersionInfo("C:\\missing.dat"));
}

TEST_F(FileVersionInfoTest, TranslationsAndStringTable) {
  machine_.WriteFile(machine_.c() / "four.dat", VersionFile(0x00050001, 1));
  FileVersionInfo info("C:\\four.dat");
  ASSERT_EQ(info.GetTranslations().size(), 2u);
  EXPECT_EQ(info.GetTranslations()[1].Text(), "040904b0");
  VersionTranslation english(0x0409, 0x04B0);
  EXPECT_EQ(info.GetStringNames(english),
            (std::vector<std::string>{"CompanyName", "Flags", "Comments"}));
  EXPECT_EQ(info.GetStringValue("companyname", english), "Sample Co");
  EXPECT_EQ(info.GetValueType("CompanyName", english), FileVersionInfo::kText);
  EXPECT_EQ(info.GetValueType("Flags", english), FileVersionInfo::kNumber);
  EXPECT_EQ(info.GetNumberValue("Flags", english), 0x04030201u);
  EXPECT_EQ(info.GetValueType("Missing", english), FileVersionInfo::kNotFound);
  EXPECT_EQ(info.GetStringValue("Missing", english), "");
  EXPECT_TRUE(info.GetStringNames(VersionTranslation(0x0407, 0x04E4)).empty());
}

TEST_F(FileVersionInfoTest, FolderChainsAndExtensions) {
  EXPECT_TRUE(CreateFolderPath("C:"));
  EXPECT_TRUE(CreateFolderPath("C:\\"));
  EXPECT_TRUE(CreateFolderPath("C:\\a\\b\\c"));
  EXPECT_TRUE(std::filesystem::is_directory(machine_.c() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateFolderPath("C:\\a\\b"));
  // A relative chain is made in the current folder.
  ASSERT_TRUE(win::SetCurrentDirectory("C:\\a"));
  EXPECT_TRUE(CreateFolderPath("r\\s"));
  EXPECT_TRUE(std::filesystem::is_directory(machine_.c() / "a" / "r" / "s"));
  machine_.WriteFile(machine_.c() / "file.txt", "x");
  EXPECT_FALSE(CreateFolderPath("C:\\file.txt"));
  EXPECT_TRUE(PathExists("C:\\file.txt"));
  EXPECT_TRUE(PathExists("C:\\"));
  EXPECT_FALSE(PathExists("Q:\\"));
  EXPECT_FALSE(PathExists("C:\\nothing"));
  for (const char* name : {"a.EXE", "b.com", "c.Dll", "d.drv", "e.sys", "f.scr", "g.ocx", "h.cpl"})
    EXPECT_TRUE(HasExecutableExtension(name)) << name;
  for (const char* name : {"a.pif", "b.txt", "exe", "c.exe.bak"})
    EXPECT_FALSE(HasExecutableExtension(name)) << name;
}

TEST_F(FileVersionInfoTest, SixteenBitProgramsByTheirHeader) {
  machine_.WriteFile(machine_.c() / "dos.exe", "MZ" + std::string(126, '\0'));
  machine_.WriteFile(machine_.c() / "dos.pif", "MZ" + std::string(126, '\0'));
  EXPECT_TRUE(Is16BitExecutable("C:\\dos.exe"));
  EXPECT_FALSE(Is16BitExecutable("C:\\dos.pif"));
  EXPECT_FALSE(Is16BitExecutable("C:\\missing.exe"));
}

}  // namespace
