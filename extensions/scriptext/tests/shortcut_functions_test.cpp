/*
 * Saves a real link through ShortcutFile and checks that GetShortcutInfo reports its target,
 * arguments and working directory, and empty texts for a link that is not there.
 */
#include "extensions/scriptext/tests/script_extension_test.h"
#include "platform/shell/tests/shell_registration.h"
#include "platform/win/files.h"
#include "shared/files/shortcut_file.h"

namespace scriptext_testing {
namespace {

using ShortcutFunctionsTest = ScriptExtensionTestOn<shell_testing::ShellMachine>;

TEST_F(ShortcutFunctionsTest, ReadOnlyLinkIsReadWithItsArgumentsTrimmed) {
  ASSERT_TRUE(machine_.registered());
  {
    // The block destroys this object before the file becomes read-only and the export opens it.
    ShortcutFile link(FilePath("C:\\app.lnk"), false);
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(link.SetTargetPath("C:\\Apps\\app.exe"));
    // The outer blanks and quotes must go, while the blank inside the path stays.
    ASSERT_TRUE(link.SetArguments("  \"C:\\Data\\file one.txt\" "));
    ASSERT_TRUE(link.SetWorkingDirectory("C:\\Apps"));
    ASSERT_TRUE(link.Save());
  }
  ASSERT_TRUE(win::SetFileAttributes("C:\\app.lnk", win::FILE_ATTRIBUTE_READONLY));
  Call("GetShortcutInfo", "C:\\app.lnk");
  EXPECT_EQ(Result("ShortcutInfo", "LinkPath"), "C:\\Apps\\app.exe");
  EXPECT_EQ(Result("ShortcutInfo", "LinkLeaf"), "app.exe");
  EXPECT_EQ(Result("ShortcutInfo", "Arguments"), "C:\\Data\\file one.txt");
  EXPECT_EQ(Result("ShortcutInfo", "ArgLeaf"), "file one.txt");
  EXPECT_EQ(Result("ShortcutInfo", "StartIn"), "C:\\Apps");

  // The empty texts replace the previous link's answers, so a script does not see a stale path.
  Call("GetShortcutInfo", "C:\\missing.lnk");
  EXPECT_EQ(Result("ShortcutInfo", "LinkPath"), "");
  EXPECT_EQ(Result("ShortcutInfo", "ArgLeaf"), "");
}

}  // namespace
}  // namespace scriptext_testing
