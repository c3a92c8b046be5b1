#include "shared/files/shortcut_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/shell/tests/shell_registration.h"
#include "shared/files/url_shortcut_file.h"

namespace {

class ShortcutFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine_.registered()); }

  // A link to C:\Apps\app.exe with arguments, folder and icon, saved to C:\app.lnk.
  void MakeLink() {
    std::filesystem::create_directories(machine_.dir() / "drive_c" / "Apps");
    std::ofstream(machine_.dir() / "drive_c" / "Apps" / "app.exe") << "x";
    ShortcutFile link(FilePath("C:\\app.lnk"), false);
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(link.SetTargetPath("C:\\Apps\\app.exe"));
    ASSERT_TRUE(link.SetArguments("-f C:\\Apps\\data.txt"));
    ASSERT_TRUE(link.SetWorkingDirectory("C:\\Apps"));
    ASSERT_TRUE(link.SetIconLocation("C:\\Apps\\app.exe", -1));
    ASSERT_TRUE(link.Save());
  }

  shell_testing::ShellMachine machine_;
};

TEST_F(ShortcutFileTest, LoadChangeSaveRoundTrip) {
  MakeLink();
  {
    ShortcutFile link(FilePath("C:\\app.lnk"), false);
    ASSERT_TRUE(link.Load());
    EXPECT_EQ(link.GetTargetPath(), "C:\\Apps\\app.exe");
    EXPECT_EQ(link.GetArguments(), "-f C:\\Apps\\data.txt");
    EXPECT_EQ(link.GetWorkingDirectory(), "C:\\Apps");
    int index = 0;
    EXPECT_EQ(link.GetIconLocation(&index), "C:\\Apps\\app.exe");
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(link.Resolve(nullptr, 0));
    EXPECT_TRUE(link.SetTargetPath(""));  // no change
    EXPECT_TRUE(link.SetTargetPath("D:\\New\\app.exe"));
    EXPECT_TRUE(link.SetWorkingDirectory("D:\\New"));
    EXPECT_TRUE(link.Save());
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.GetTargetPath(), "");
  }
  ShortcutFile link(FilePath("C:\\app.lnk"), true);
  ASSERT_TRUE(link.Load());
  EXPECT_EQ(link.GetTargetPath(), "D:\\New\\app.exe");
  EXPECT_EQ(link.GetWorkingDirectory(), "D:\\New");
  EXPECT_EQ(link.GetArguments(), "-f C:\\Apps\\data.txt");
}

TEST_F(ShortcutFileTest, ReadOnlyObjectAnswersGettersButRefusesChanges) {
  MakeLink();
  ShortcutFile link(FilePath("C:\\app.lnk"), true);
  ASSERT_TRUE(link.Load());
  EXPECT_EQ(link.GetTargetPath(), "C:\\Apps\\app.exe");
  EXPECT_FALSE(link.Save());
  EXPECT_FALSE(link.SetTargetPath("C:\\x.exe"));
  EXPECT_FALSE(link.SetArguments("x"));
  EXPECT_FALSE(link.SetWorkingDirectory("C:\\"));
  EXPECT_FALSE(link.SetIconLocation("C:\\x.ico", 0));
  EXPECT_FALSE(link.SetRelativePath("C:\\x.lnk"));
  EXPECT_FALSE(link.Resolve(nullptr, 0));
  EXPECT_FALSE(link.SetIDList(nullptr));

  ShortcutFile copy(link);
  EXPECT_FALSE(copy.IsOpen());
  EXPECT_FALSE(copy.IsReadOnly());
  EXPECT_EQ(copy.GetFilePath().GetString(), "C:\\app.lnk");
}

TEST_F(ShortcutFileTest, MissingOrDamagedLinkLeavesTheObjectClosed) {
  std::ofstream(machine_.dir() / "drive_c" / "bad.lnk") << "LNK?";
  for (const char* name : {"C:\\none.lnk", "C:\\bad.lnk"}) {
    ShortcutFile link(FilePath(name), false);
    EXPECT_FALSE(link.Load()) << name;
    EXPECT_FALSE(link.IsOpen()) << name;
    EXPECT_FALSE(link.Save()) << name;
  }
}

TEST_F(ShortcutFileTest, InternetShortcutTargetIsTheURL) {
  std::ofstream(machine_.dir() / "drive_c" / "site.url")
      << "[InternetShortcut]\r\nURL=http://old.test/\r\n";
  {
    URLShortcutFile url(FilePath("C:\\site.url"), false);
    ASSERT_TRUE(url.Load());
    EXPECT_EQ(url.GetTargetPath(), "http://old.test/");
    win::ITEMIDLIST* id_list = nullptr;
    EXPECT_FALSE(url.GetIDList(&id_list));
    EXPECT_TRUE(url.SetIDList(nullptr));
    EXPECT_TRUE(url.SetTargetPath("new.test/page"));
    EXPECT_TRUE(url.Save());
  }
  URLShortcutFile url(FilePath("C:\\site.url"), true);
  ASSERT_TRUE(url.Load());
  EXPECT_EQ(url.GetTargetPath(), "http://new.test/page");
  EXPECT_FALSE(url.SetTargetPath("http://x.test/"));
  URLShortcutFile missing(FilePath("C:\\none.url"), false);
  EXPECT_FALSE(missing.Load());
}

}  // namespace
