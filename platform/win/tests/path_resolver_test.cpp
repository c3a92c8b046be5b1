/*
 * Checks how Windows path texts become host paths and back, along with the rules for current
 * folders, wildcards and short names. Path tests run on a fixture that owns a test machine whose
 * C: drive is a host folder. They create files there, directly or through the Win32 calls, then
 * compare what resolving reports with the names on disk. Failed calls leave their reason in the
 * thread's last error, so it has to be read before another call replaces it. The name tests at the
 * end are plain tables and need no machine.
 */
#include "platform/win/path_resolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"

namespace win {
namespace {

class PathResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteFile(machine_.c() / "Documents and Settings" / "Ann" / "My Documents" / "a.txt",
                       "x");
    SetCurrentDirectory("C:\\");
  }
  testing::TestMachine machine_;
};

TEST_F(PathResolverTest, DeepPathResolvesCaseInsensitively) {
  // Mixes both kinds of slash and gets the case of each name wrong. The result must carry the
  // spelling on disk in both the host path and the Windows text, with the drive letter in upper
  // case.
  auto resolved = ResolvePath("c:/DOCUMENTS AND SETTINGS\\ann/my documents\\A.TXT");
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->exists);
  EXPECT_FALSE(resolved->is_directory);
  EXPECT_EQ(resolved->host,
            machine_.c() / "Documents and Settings" / "Ann" / "My Documents" / "a.txt");
  EXPECT_EQ(resolved->windows.Text(), "C:\\Documents and Settings\\Ann\\My Documents\\a.txt");
}

TEST_F(PathResolverTest, NewNamesKeepTheirCase) {
  // The part that exists takes the spelling on disk, while the missing last name keeps the
  // caller's. A missing name still resolves, because a caller about to create it needs the host
  // path.
  auto fresh = ResolvePath("C:\\documents and settings\\NewDir");
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->exists);
  EXPECT_TRUE(fresh->parent_exists);
  EXPECT_EQ(fresh->host, machine_.c() / "Documents and Settings" / "NewDir");

  // Here the folder that would hold x.txt is missing as well. parent_exists tells this case from a
  // new name in an existing folder.
  auto deeper = ResolvePath("C:\\Missing\\Deeper\\x.txt");
  ASSERT_TRUE(deeper);
  EXPECT_FALSE(deeper->exists);
  EXPECT_FALSE(deeper->parent_exists);

  // a.txt exists but is a file, so it does not count as a parent for b.
  auto under_file = ResolvePath("C:\\Documents and Settings\\Ann\\My Documents\\a.txt\\b");
  ASSERT_TRUE(under_file);
  EXPECT_FALSE(under_file->parent_exists);
}

TEST_F(PathResolverTest, RefusedNamesNeverReachTheHost) {
  // Device names are refused in any case, with an extension, as a folder, or with a trailing
  // blank. A middle name ending in dots or blanks is refused too, though the last name of a plain
  // path is trimmed. After the literal prefix nothing is tidied up: a trailing dot, a forward
  // slash and ".." are each refused. The hex escape in the control character case ends at z
  // because z is no hex digit.
  const char* refused[] = {
      "C:\\a<b",        "C:\\a>b",
      "C:\\a\"b",       "C:\\a|b",
      "C:\\a*b",        "C:\\a?b",
      "C:\\x:y",        "C:\\a\x01z",
      "C:\\CON",        "C:\\Documents and Settings\\nul.txt",
      "C:\\com1",       "C:\\LPT9.log",
      "C:\\aux\\x",     "C:\\prn ",
      "C:\\dir. \\x",   "\\\\?\\C:\\a.",
      "\\\\?\\C:\\a/b", "\\\\?\\C:\\..\\x",
  };
  for (const char* path : refused) {
    // Clears the error so that the code checked below must come from this path and not from the
    // one before.
    SetLastError(0);
    EXPECT_FALSE(ResolvePath(path)) << path;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << path;
  }
  // Only a whole device name counts: COM takes a single digit, and "console" merely begins with
  // CON.
  EXPECT_TRUE(ResolvePath("C:\\COM10"));
  EXPECT_TRUE(ResolvePath("C:\\console.txt"));
}

TEST_F(PathResolverTest, DotDotStopsAtTheDriveRoot) {
  // The first two ".." stay at the root, the third leaves Documents and Settings for the root, and
  // the fourth stays there again, so only Windows remains.
  auto resolved = ResolvePath("C:\\..\\..\\Documents and Settings\\..\\..\\Windows");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->windows.Text(), "C:\\Windows");
  EXPECT_EQ(resolved->host, machine_.c() / "Windows");

  auto root = ResolvePath("c:\\..");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->windows.Text(), "C:\\");
  EXPECT_TRUE(root->exists);
  EXPECT_TRUE(root->is_directory);
}

TEST_F(PathResolverTest, TrailingDotsAndBlanksOfTheLastNameAreDropped) {
  // The tail ". . " goes as a whole, dots and blanks mixed, and the file on disk is found as
  // a.txt.
  auto resolved = ResolvePath("C:\\Documents and Settings\\Ann\\My Documents\\a.txt. . ");
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->exists);
  EXPECT_EQ(resolved->windows.components.back(), "a.txt");
}

TEST_F(PathResolverTest, LiteralPrefixAndDrives) {
  auto literal = ResolvePath("\\\\?\\C:\\Documents and Settings");
  ASSERT_TRUE(literal);
  EXPECT_TRUE(literal->is_directory);

  // A literal path is as long as any other at most, so that its text parses back as itself.
  const std::string folder(200, 'a');
  // MAX_PATH is 260 and counts the ending null, so 259 characters is the longest text that fits.
  // With 3 for the drive and root, 200 for the folder and 1 for the separator, the last name gets
  // 55 letters at 259 and 56 at 260.
  for (std::size_t length : {MAX_PATH - 1, MAX_PATH}) {
    const std::string text = "C:\\" + folder + "\\" + std::string(length - 4 - folder.size(), 'b');
    ASSERT_EQ(text.size(), length);
    // The four characters of the prefix do not count towards the limit.
    auto long_literal = ResolvePath("\\\\?\\" + text);
    auto plain = ResolvePath(text);
    if (length < MAX_PATH) {
      ASSERT_TRUE(long_literal);
      ASSERT_TRUE(plain);
      EXPECT_EQ(long_literal->windows.Text(), text);
      EXPECT_EQ(ParseWindowsPath(long_literal->windows.Text())->Text(), text);
    } else {
      // The literal path is resolved again because the plain call came after the first try and may
      // have set the error itself.
      SetLastError(0);
      EXPECT_FALSE(ResolvePath("\\\\?\\" + text));
      EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
      EXPECT_FALSE(plain);
    }
  }

  // Each kind of unreachable place has its own error: a drive letter without a link, a drive whose
  // link leads to a folder that does not exist, and a server that is not this machine.
  SetLastError(0);
  EXPECT_FALSE(ResolvePath("Q:\\x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  machine_.Link('a', machine_.root() / "no-medium");
  EXPECT_FALSE(ResolvePath("A:\\x"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);

  EXPECT_FALSE(ResolvePath("\\\\elsewhere\\share\\x"));
  EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);

  auto host_root = ResolvePath("z:\\tmp");
  ASSERT_TRUE(host_root);
  EXPECT_EQ(host_root->host, std::filesystem::path("/tmp"));
}

TEST_F(PathResolverTest, HostPathsSeenThroughTheirDrive) {
  // Z: shows the whole host tree, so this folder could be named through Z: as well. The drive
  // linked closer to it must win, and Z: serves only for paths such as /usr/bin.
  EXPECT_EQ(HostToWindowsPath(machine_.c() / "Documents and Settings" / "Ann"),
            "C:\\Documents and Settings\\Ann");
  EXPECT_EQ(HostToWindowsPath(machine_.c()), "C:\\");
  EXPECT_EQ(HostToWindowsPath("/usr/bin"), "Z:\\usr\\bin");
}

TEST_F(PathResolverTest, FullPathsUseTheCurrentFolderOfEachDrive) {
  machine_.Link('d', machine_.root() / "drive_d");
  std::filesystem::create_directories(machine_.root() / "drive_d" / "Work");
  // Moving to C: afterwards makes C: the current drive, but D: keeps its own folder. That is why
  // "D:notes.txt" becomes D:\Work\notes.txt below, while E:, which was given no folder, starts at
  // its root.
  ASSERT_TRUE(SetCurrentDirectory("d:\\work"));
  ASSERT_TRUE(SetCurrentDirectory("C:\\Documents and Settings"));

  struct Case {
    const char* given;
    const char* full;
  } cases[] = {
      {"Ann\\x.txt", "C:\\Documents and Settings\\Ann\\x.txt"},
      {"..\\Temp", "C:\\Temp"},
      {"\\Windows\\.\\System32", "C:\\Windows\\System32"},
      {"D:notes.txt", "D:\\Work\\notes.txt"},
      {"e:notes.txt", "E:\\notes.txt"},
      {"C:/a//b/", "C:\\a\\b\\"},
      {"\\\\Server\\Share\\..\\..\\x", "\\\\Server\\Share\\x"},
  };
  for (const auto& c : cases) {
    char buffer[MAX_PATH];
    char* file_part = nullptr;
    DWORD length = GetFullPathName(c.given, MAX_PATH, buffer, &file_part);
    EXPECT_EQ(std::string(buffer, length), c.full) << c.given;
  }

  char small[4];
  // A buffer that is too small yields the size needed with the ending null, here 29 + 1 = 30. On
  // success the length leaves the null out, as the loop above relies on.
  DWORD needed = GetFullPathName("Ann", sizeof small, small, nullptr);
  EXPECT_EQ(needed, std::string("C:\\Documents and Settings\\Ann").size() + 1);

  char buffer[MAX_PATH];
  char* file_part = nullptr;
  // file_part points into the buffer at the last name, so it is valid only as long as the buffer.
  GetFullPathName("Ann\\x.txt", MAX_PATH, buffer, &file_part);
  EXPECT_STREQ(file_part, "x.txt");
}

TEST_F(PathResolverTest, CurrentFolderMustBeAnExistingFolder) {
  // A missing folder and a file in place of a folder fail with different errors.
  EXPECT_FALSE(SetCurrentDirectory("C:\\Nowhere"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectory("C:\\Documents and Settings\\Ann\\My Documents\\a.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ASSERT_TRUE(SetCurrentDirectory("c:\\documents and settings\\ann"));
  // Drives are numbered from 1 for A:, so C: is 3.
  EXPECT_EQ(_getdrive(), 3);
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectory(MAX_PATH, buffer);
  EXPECT_EQ(std::string(buffer, length), "C:\\Documents and Settings\\Ann");
}

// Names this process keeps of a folder it looked into give way to what another process (here:
// the host, past the layer) does there, at once: an entry made in another case, one made beside
// an entry this process made, one removed.
TEST_F(PathResolverTest, FoldersChangedBehindTheLayerResolveAsTheyNowAre) {
  const std::filesystem::path folder = machine_.c() / "Data";
  std::filesystem::create_directories(folder);
  // Gives the name as spelled on disk, or "-" when the path does not resolve to an existing entry.
  const auto resolves_to = [](const std::string& path) -> std::string {
    auto resolved = ResolvePath(path);
    if (!resolved || !resolved->exists)
      return "-";
    return resolved->host.filename().string();
  };
  for (int round = 0; round < 20; ++round) {
    const std::string n = std::to_string(round);
    // Long enough for the folder's last change to lie before the clock's next tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    // The failed lookup comes first on purpose: it makes the layer look into the folder, so an
    // outdated list of names would show in the next lookup.
    EXPECT_EQ(resolves_to("C:\\Data\\theirs" + n + ".txt"), "-");
    std::ofstream(folder / ("THEIRS" + n + ".TXT")) << n;
    EXPECT_EQ(resolves_to("C:\\Data\\theirs" + n + ".txt"), "THEIRS" + n + ".TXT") << round;

    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(resolves_to("C:\\Data\\mine" + n + ".txt"), "-");
    HANDLE mine = CreateFile(("C:\\Data\\Mine" + n + ".txt").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, 0, nullptr);
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    CloseHandle(mine);
    // Written right after the layer's own file with no pause, so both changes may bear the same
    // folder time. The two lookups below must still find both entries.
    std::ofstream(folder / ("Beside" + n + ".txt")) << n;
    EXPECT_EQ(resolves_to("C:\\Data\\MINE" + n + ".TXT"), "Mine" + n + ".txt") << round;
    EXPECT_EQ(resolves_to("C:\\Data\\beside" + n + ".txt"), "Beside" + n + ".txt") << round;

    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    std::filesystem::remove(folder / ("THEIRS" + n + ".TXT"));
    EXPECT_EQ(resolves_to("C:\\Data\\theirs" + n + ".txt"), "-") << round;
  }
}

TEST(FileNameTest, WildcardsMatchAsWindowsMatches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.txt", "a.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abcd", false},
      {"*", "anything", true},
      {"*.*", "noext", true},
      {"readme.*", "README", true},
      {"*a*b*", "xxaxxbxx", true},
      {"PROGRA~1", "progra~1", true},
      // A '?' before a dot or at the end of the name may match nothing, as in DOS.
      {"file??.txt", "file1.txt", true},
      {"file??.txt", "file12.txt", true},
      {"file??.txt", "file123.txt", false},
      {"a??", "ac", true},
      {"a??", "a", true},
      {"a?b", "a.b", false},
      {"??", "a.b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(FileNameTest, ShortNamesAreDerivedAsWindowsDerivesThem) {
  // Blanks and leading dots are dropped, '+' and '=' become '_', and the base is cut to six
  // characters before the number. The extension is what follows the last dot, cut to three:
  // "..hidden.config.json" gives HIDDEN and JSO.
  const struct {
    const char* long_name;
    const char* short_name;
  } cases[] = {
      {"Program Files", "PROGRA~1"},
      {".profile", "PROFIL~1"},
      {"..hidden.config.json", "HIDDEN~1.JSO"},
      {"a+b=c.text", "A_B_C~1.TEX"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeShortName(c.long_name, [](std::string_view) { return false; }), c.short_name)
        << c.long_name;
}

}  // namespace
}  // namespace win
