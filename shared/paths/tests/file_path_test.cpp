#include "shared/paths/file_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_setup.h"
#include "platform/win/environment.h"
#include "platform/win/files.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"
#include "shared/time/system_time.h"

namespace {

TEST(FilePathTest, KindsTrailingStatesAndPrefixes) {
  struct Case {
    const char* text;
    FilePath::Kind kind;
    FilePath::TrailingSeparator trailing;
    std::size_t prefix;
  } cases[] = {
      {"abc\\d", FilePath::kRelative, FilePath::kNoSeparator, 0},
      {"\\abc", FilePath::kRooted, FilePath::kNoSeparator, 1},
      {"c:abc", FilePath::kDriveRelative, FilePath::kNoSeparator, 2},
      {"c:\\abc", FilePath::kDriveAbsolute, FilePath::kNoSeparator, 3},
      {"\\\\srv\\share\\dir", FilePath::kUNC, FilePath::kNoSeparator, 12},
      {"\\\\srv\\share", FilePath::kUNC, FilePath::kNoSeparator, 11},
      {"", FilePath::kRelative, FilePath::kNoSeparator, 0},
      {"1:\\x", FilePath::kRelative, FilePath::kNoSeparator, 0},
      {"C:\\", FilePath::kDriveAbsolute, FilePath::kRootOnly, 3},
      {"\\", FilePath::kRooted, FilePath::kRootOnly, 1},
      {"\\\\", FilePath::kUNC, FilePath::kRootOnly, 2},
      {"C:\\dir\\", FilePath::kDriveAbsolute, FilePath::kSeparator, 3},
  };
  for (const auto& c : cases) {
    FilePath path(c.text);
    EXPECT_EQ(path.GetKind(), c.kind) << c.text;
    EXPECT_EQ(path.GetTrailingSeparatorState(), c.trailing) << c.text;
    EXPECT_EQ(path.GetRootPrefixLength(), c.prefix) << c.text;
  }

  FilePath root("C:\\");
  root.SetTrailingSeparator(FilePath::kNoSeparator);
  EXPECT_EQ(root.GetString(), "C:\\");
  FilePath dir("C:\\dir\\");
  dir.SetTrailingSeparator(FilePath::kNoSeparator);
  EXPECT_EQ(dir.GetString(), "C:\\dir");
  FilePath drive("C:");
  drive.SetTrailingSeparator(FilePath::kRootOnly);
  EXPECT_EQ(drive.GetString(), "C:\\");

  FilePath unc("\\\\srv\\share\\a\\b");
  EXPECT_EQ(unc.GetRoot(), "\\\\srv");
  EXPECT_EQ(unc.GetDepth(), 3);
  EXPECT_EQ(unc.GetRemainder(), "share\\a\\b");
  EXPECT_EQ(FilePath("C:\\a").GetRoot(), "C:");
  EXPECT_EQ(FilePath("\\a\\b").GetRoot(), "");
  EXPECT_EQ(FilePath("C:/a/b").GetString(), "C:\\a\\b");
  EXPECT_EQ(FilePath(FilePath("C:"), "x/y").GetString(), "C:\\x\\y");
  FilePath assigned;
  assigned = std::string("a/b");
  EXPECT_EQ(assigned.GetString(), "a/b");
}

TEST(FilePathTest, Extensions) {
  struct Case {
    const char* text;
    const char* extension;
  } extensions[] = {
      {"C:\\dir.x\\file", ""}, {"archive.tar.gz", "gz"}, {"name.", ""}, {"C:\\a\\b.TXT", "TXT"}};
  for (const auto& c : extensions)
    EXPECT_EQ(FilePath(c.text).GetExtension(), c.extension) << c.text;

  struct Change {
    const char* text;
    const char* extension;
    const char* expected;
  } changes[] = {
      {"report.txt", "doc", "report.doc"},
      {"report.txt", ".doc", "report.doc"},
      {"report.txt", "", "report"},
      {"report", "doc", "report.doc"},
      {"name.", "doc", "name.doc"},
      {"name.", "", "name"},
      {"C:\\d.x\\f", "txt", "C:\\d.x\\f.txt"},
      {"report.txt", ".", "report"},
  };
  for (const auto& c : changes) {
    FilePath path(c.text);
    path.SetExtension(c.extension);
    EXPECT_EQ(path.GetString(), c.expected) << c.text << " + " << c.extension;
  }
}

TEST(FilePathTest, NormalizeClimbsDotComponents) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"C:\\a\\b\\..\\c", "C:\\a\\c"},
      {"C:\\a\\.\\b", "C:\\a\\b"},
      {"C:\\a\\b\\c\\...\\d", "C:\\a\\d"},
      {"a\\..\\..\\b", "..\\b"},
      {"..\\..\\a", "...\\a"},
      {"a\\\\b\\..\\c", "a\\\\b\\..\\c"},
      {"C:\\a\\b\\", "C:\\a\\b\\"},
      {"C:\\a\\..", "C:\\"},
      {"C:\\..\\x", "C:\\..\\x"},
      {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
      {"..\\.hidden", "..\\.hidden"},
      {"C:", "C:"},
  };
  for (const auto& c : cases) {
    FilePath path(c.text);
    path.Normalize();
    EXPECT_EQ(path.GetString(), c.expected) << c.text;
  }
}

class FilePathMachineTest : public ::testing::Test {
 protected:
  FilePathMachineTest() : machine_(TraitsOf()) {}
  static machine::MachineTraits TraitsOf() {
    machine::MachineTraits traits;
    traits.computer = "FILEPC";
    traits.user = "Ann";
    return traits;
  }
  win::testing::TestMachine machine_;
};

TEST_F(FilePathMachineTest, SetKindAgainstPerDriveCurrentDirectories) {
  std::filesystem::create_directories(machine_.c() / "a" / "b");
  std::filesystem::create_directories(machine_.root() / "d_drive" / "x");
  machine_.Link('d', "../d_drive");
  ASSERT_TRUE(win::SetCurrentDirectory("D:\\x"));
  ASSERT_TRUE(win::SetCurrentDirectory("C:\\a\\b"));

  struct Case {
    const char* text;
    FilePath::Kind kind;
    const char* expected;
  } cases[] = {
      {"C:\\a\\b\\c", FilePath::kRelative, "c"},
      {"C:\\a\\d\\", FilePath::kRelative, "..\\d\\"},
      {"C:\\e", FilePath::kRelative, "..\\..\\e"},
      {"C:\\a\\b", FilePath::kRelative, ""},
      {"D:\\y", FilePath::kRelative, "D:\\y"},
      {"c", FilePath::kDriveAbsolute, "C:\\a\\b\\c"},
      {"..\\c", FilePath::kDriveAbsolute, "C:\\a\\c"},
      {"\\x\\y", FilePath::kDriveAbsolute, "C:\\x\\y"},
      {"d:z", FilePath::kDriveAbsolute, "D:\\x\\z"},
      {"q:z", FilePath::kDriveAbsolute, "q:\\z"},
      {"D:\\x\\z", FilePath::kDriveRelative, "D:z"},
      {"C:\\x", FilePath::kRooted, "\\x"},
      {"C:\\a\\b\\c", FilePath::kUNC, "C:\\a\\b\\c"},
  };
  for (const auto& c : cases) {
    FilePath path(c.text);
    path.SetKind(c.kind);
    EXPECT_EQ(path.GetString(), c.expected) << c.text << " to " << c.kind;
  }
  // The current drive is where it was.
  EXPECT_EQ(FilePath::GetCurrentDirectory().GetString(), "C:\\a\\b");
  EXPECT_EQ(FilePath::GetCurrentRoot().GetString(), "C:");

  EXPECT_TRUE(FilePath("c") == FilePath("C:\\A\\B\\C"));
  EXPECT_TRUE(FilePath("C:\\a\\b\\c\\") == FilePath("c"));
  EXPECT_TRUE(FilePath("C:\\a") < FilePath("C:\\b"));
}

TEST_F(FilePathMachineTest, ConvertNamesBetweenLongAndShortNames) {
  FilePath folder("C:\\Program Files\\Long Folder Name");
  ASSERT_TRUE(folder.CreateDirectory());
  machine_.WriteFile(machine_.c() / "Program Files" / "Long Folder Name" / "Some File.txt", "x");

  FilePath lower("c:\\program files\\long folder name\\some file.txt");
  lower.ConvertNames(true);
  EXPECT_EQ(lower.GetString(), "c:\\Program Files\\Long Folder Name\\Some File.txt");
  FilePath short_names(lower);
  short_names.ConvertNames(false);
  EXPECT_NE(short_names.GetString().find('~'), std::string::npos) << short_names.GetString();
  EXPECT_EQ(short_names.GetDepth(), 3);
  short_names.ConvertNames(true);
  EXPECT_EQ(short_names.GetString(), lower.GetString());

  // Components from the first wild card on stay as written; a missing one too.
  FilePath wild("c:\\program files\\long*\\x\\");
  wild.ConvertNames(true);
  EXPECT_EQ(wild.GetString(), "c:\\Program Files\\long*\\x\\");
  FilePath missing("c:\\program files\\nothing here");
  missing.ConvertNames(true);
  EXPECT_EQ(missing.GetString(), "c:\\Program Files\\nothing here");
  FilePath too_long("c:\\program files\\" + std::string(300, 'x'));
  too_long.ConvertNames(true);
  EXPECT_EQ(too_long.GetString().size(), 3 + 13 + 1 + 300u);
}

TEST_F(FilePathMachineTest, CreateDirectoryAndUniqueNames) {
  EXPECT_TRUE(FilePath("C:\\one\\two\\three\\").CreateDirectory());
  EXPECT_TRUE(std::filesystem::is_directory(machine_.c() / "one" / "two" / "three"));
  EXPECT_TRUE(FilePath("C:\\one").CreateDirectory());
  EXPECT_TRUE(FilePath("C:\\").CreateDirectory());
  EXPECT_FALSE(FilePath("relative\\dir").CreateDirectory());
  machine_.WriteFile(machine_.c() / "one" / "file", "x");
  EXPECT_FALSE(FilePath("C:\\one\\file").CreateDirectory());
  EXPECT_FALSE(FilePath("C:\\bad|name\\x").CreateDirectory());

  const auto extreme = Talvora::SystemTime::MinTime();
  EXPECT_EQ(FilePath::MakeUniqueName(FilePath("C:\\one\\log#7.txt"), extreme).GetString(),
            "C:\\one\\log.txt");
  machine_.WriteFile(machine_.c() / "one" / "log.txt", "");
  EXPECT_EQ(FilePath::MakeUniqueName(FilePath("C:\\one\\log#7.txt"), extreme).GetString(),
            "C:\\one\\log#2.txt");
  machine_.WriteFile(machine_.c() / "one" / "log#2.txt", "");
  EXPECT_EQ(FilePath::MakeUniqueName(FilePath("C:\\one\\log.txt"), extreme).GetString(),
            "C:\\one\\log#3.txt");
  EXPECT_EQ(FilePath::MakeUniqueName(FilePath("C:\\one\\a#b.txt"), extreme).GetString(),
            "C:\\one\\a#b.txt");

  // 2026-03-04 05:06:07 UTC.
  win::SYSTEMTIME fields{2026, 3, 3, 4, 5, 6, 7, 0};
  Talvora::SystemTime time(fields, Talvora::SystemTime::kUtc);
  std::string stamp = FilePath::FormatFileTimeStamp(time);
  EXPECT_EQ(stamp.size(), std::string("03-04-2026 05,06,07 AM").size()) << stamp;
  EXPECT_EQ(stamp.find_first_of(":/"), std::string::npos);
  EXPECT_EQ(FilePath::MakeUniqueName(FilePath("C:\\one\\log.txt"), time).GetString(),
            "C:\\one\\log_" + stamp + ".txt");
}

TEST_F(FilePathMachineTest, SystemFolders) {
  EXPECT_EQ(FilePath::GetWindowsDirectory().GetString(), "C:\\WINDOWS");
  EXPECT_EQ(FilePath::GetSystemDirectory().GetString(), "C:\\WINDOWS\\system32");
  EXPECT_EQ(FilePath::GetProgramFilesFolder().GetString(), "C:\\Program Files");
  ASSERT_TRUE(win::SetEnvironmentVariable("TMP", "C:\\WINNT\\"));
  EXPECT_EQ(FilePath::GetTempDirectory().GetString(), "C:\\TEMP");
  ASSERT_TRUE(win::SetEnvironmentVariable("TMP", "C:\\winnt"));
  EXPECT_EQ(FilePath::GetTempDirectory().GetString(), "C:\\winnt");
}

}  // namespace
