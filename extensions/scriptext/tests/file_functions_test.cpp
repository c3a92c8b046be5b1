/*
 * Checks copying, deleting, creating folders and appending on the test machine's drive C, through
 * both the returned number and the files left behind. Each test starts with C:\a\f.txt holding
 * "source", so a file's text tells whether it was copied, kept or replaced.
 */
#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/win/files.h"

namespace scriptext_testing {
namespace {

class FileFunctionsTest : public ScriptExtensionTest {
 protected:
  void SetUp() override {
    // The base goes first, because the line below already writes to its machine.
    ScriptExtensionTest::SetUp();
    machine_.WriteFile(machine_.c() / "a" / "f.txt", "source");
  }

  // Binary mode keeps the line ends as they are, which the append test compares exactly. A missing
  // file reads as an empty text.
  std::string Text(const std::string& relative) const {
    std::ifstream in(machine_.c() / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FileFunctionsTest, CopyPlacesTheFileAsTheFlagSays) {
  machine_.WriteFile(machine_.c() / "b" / "f.txt", "kept");
  struct Case {
    const char* argument;
    int result;
    const char* path;
  };
  // The cases build on one another's files. Without a target the source's own folder is used,
  // where f.txt is already there, so the copy gets the "KYVcopy_" prefix; a bare name also goes to
  // that folder. An existing target is kept unless the flag is TRUE. A failed copy returns 0 but
  // still reports the path it was meant for.
  const Case cases[] = {
      {"C:\\a\\f.txt;;FALSE", 1, "C:\\a\\KYVcopy_f.txt"},
      {"C:\\a\\f.txt;C:\\new\\deep\\g.txt;", 1, "C:\\new\\deep\\g.txt"},
      {"C:\\a\\f.txt;h.txt;TRUE", 1, "C:\\a\\h.txt"},
      {"C:\\a\\f.txt;C:\\b\\f.txt;false", 1, "C:\\b\\KYVcopy_f.txt"},
      {"C:\\a\\missing.txt;C:\\b\\x.txt;TRUE", 0, "C:\\b\\x.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call("KYVCopyFile", c.argument), c.result) << c.argument;
    EXPECT_EQ(Result("CopiedFile", "Path"), c.path) << c.argument;
  }
  EXPECT_EQ(Text("new/deep/g.txt"), "source");
  EXPECT_EQ(Text("b/f.txt"), "kept");
  EXPECT_EQ(Text("b/KYVcopy_f.txt"), "source");

  // The same target as in the fourth case, now with TRUE: the kept file is replaced.
  EXPECT_EQ(Call("KYVCopyFile", "C:\\a\\f.txt;C:\\b\\f.txt;TRUE"), 1);
  EXPECT_EQ(Text("b/f.txt"), "source");
}

TEST_F(FileFunctionsTest, DeleteAndCreateFolders) {
  EXPECT_EQ(Call("KYVDeleteFile", "C:\\a\\f.txt"), 1);
  EXPECT_EQ(Call("KYVDeleteFile", "C:\\a\\f.txt"), 0);
  EXPECT_EQ(Call("KYVCreateDirectory", "C:\\x\\y\\z"), 0);
  EXPECT_EQ(win::GetFileAttributes("C:\\x\\y\\z") & win::FILE_ATTRIBUTE_DIRECTORY,
            static_cast<win::DWORD>(win::FILE_ATTRIBUTE_DIRECTORY));
}

// The source mixes "\n", "\r\n" and an unended last line; all come out ended by "\r\n". The line
// end put before them is written to a new file too, which therefore starts with an empty line.
TEST_F(FileFunctionsTest, AppendAddsALineEndThenTheSourceLines) {
  machine_.WriteFile(machine_.c() / "src.txt", "one\ntwo\r\nthree");
  machine_.WriteFile(machine_.c() / "dst.txt", "head");
  Call("AppendFile", "C:\\src.txt;C:\\dst.txt");
  EXPECT_EQ(Text("dst.txt"), "head\r\none\r\ntwo\r\nthree\r\n");
  Call("AppendFile", "C:\\src.txt;C:\\new.txt");
  EXPECT_EQ(Text("new.txt"), "\r\none\r\ntwo\r\nthree\r\n");
  // A missing source must not leave an empty target behind.
  Call("AppendFile", "C:\\missing.txt;C:\\other.txt");
  EXPECT_EQ(win::GetFileAttributes("C:\\other.txt"), win::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace scriptext_testing
