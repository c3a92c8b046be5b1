#include "shared/paths/path.h"

#include <gtest/gtest.h>

#include "shared/paths/account_path.h"
#include "shared/paths/settings_path.h"
#include "shared/paths/unc_path.h"

namespace {

TEST(PathTest, SlotsFindRootRemainderAndLastComponent) {
  struct Case {
    const char* text;
    const char* root;
    const char* last;
    const char* remainder;
    int depth;
  } cases[] = {
      {"abc", "abc", "", "", 0},      {"a\\b\\c", "a", "c", "b\\c", 2}, {"", "", "", "", 0},
      {"\\abc", "", "abc", "abc", 1}, {"a\\", "a", "", "", 1},          {"\\\\", "", "", "\\", 2},
  };
  for (const auto& c : cases) {
    Path path(c.text);
    EXPECT_EQ(path.GetRoot(), c.root) << c.text;
    EXPECT_EQ(path.GetLastComponent(), c.last) << c.text;
    EXPECT_EQ(path.GetRemainder(), c.remainder) << c.text;
    EXPECT_EQ(path.GetDepth(), c.depth) << c.text;
  }
}

TEST(PathTest, AppendTwoPartConstructorAndRemoval) {
  struct Case {
    const char* start;
    const char* expected;
  } appends[] = {{"", "x"}, {"a\\", "a\\x"}, {"a", "a\\x"}};
  for (const auto& c : appends) {
    Path path(c.start);
    path.Append("x");
    EXPECT_EQ(path.GetString(), c.expected);
  }

  EXPECT_EQ(Path(std::string("\\a\\"), std::string("\\b\\")).GetString(), "a\\b");
  EXPECT_EQ(Path(std::string("\\\\a"), std::string("b")).GetString(), "\\a\\b");
  EXPECT_EQ(Path(std::string(""), std::string("b")).GetString(), "\\b");

  Path single("a");
  EXPECT_FALSE(single.RemoveLastComponent());
  EXPECT_EQ(single.GetString(), "a");
  Path two("a\\b");
  EXPECT_TRUE(two.RemoveLastComponent());
  EXPECT_EQ(two.GetString(), "a");
  EXPECT_EQ(Path("a\\b\\c").GetParent().GetString(), "a\\b");

  Path rooted("a\\b\\c");
  EXPECT_TRUE(rooted.RemoveRoot());
  EXPECT_EQ(rooted.GetString(), "b\\c");
  Path empty;
  EXPECT_FALSE(empty.RemoveRoot());

  Path root("old\\x\\y");
  root.SetRoot("new");
  EXPECT_EQ(root.GetString(), "new\\x\\y");
  EXPECT_EQ(Path("a\\b").GetSpacedString(), "a\\ b");
}

TEST(PathTest, ScopedComponentDescendsForABlock) {
  Path path("Software");
  {
    ScopedPathComponent scope(path, "Vendor");
    EXPECT_EQ(path.GetString(), "Software\\Vendor");
  }
  EXPECT_EQ(path.GetString(), "Software");
}

TEST(PathTest, SettingsPathRootMark) {
  SettingsPath marked("\\\\Root\\A");
  EXPECT_TRUE(marked.HasRootMark());
  EXPECT_EQ(marked.GetDepth(), 1);
  EXPECT_EQ(marked.GetRoot(), "\\\\Root");
  EXPECT_EQ(marked.GetRemainder(), "A");
  SettingsPath plain("Root\\A\\B");
  EXPECT_FALSE(plain.HasRootMark());
  EXPECT_EQ(plain.GetDepth(), 2);
  EXPECT_EQ(plain.GetRoot(), "Root");
}

TEST(AccountPathTest, DomainAccountAndValidity) {
  AccountPath full("DOM\\user");
  EXPECT_EQ(full.GetDomainName(), "DOM");
  EXPECT_EQ(full.GetAccountName(), "user");
  EXPECT_TRUE(full.IsValid());
  AccountPath bare("user");
  EXPECT_EQ(bare.GetDomainName(), "");
  EXPECT_EQ(bare.GetAccountName(), "user");
  EXPECT_TRUE(bare.IsValid());
  EXPECT_FALSE(AccountPath("DOM\\").IsValid());
  EXPECT_FALSE(AccountPath("a\\b\\c").IsValid());
  EXPECT_FALSE(AccountPath("").IsValid());

  AccountPath built(std::string("DOM"), std::string("ann"));
  EXPECT_EQ(built.GetString(), "DOM\\ann");
  built.SetAccountName("bob");
  EXPECT_EQ(built.GetString(), "DOM\\bob");
  built.SetDomainName("");
  EXPECT_EQ(built.GetString(), "bob");
  built.SetDomainName("WORK");
  EXPECT_EQ(built.GetString(), "WORK\\bob");

  EXPECT_TRUE(AccountPath("x\\a") == AccountPath("X\\A"));
  EXPECT_TRUE(AccountPath("a") == AccountPath("\\a"));
  EXPECT_FALSE(AccountPath("x\\a") == AccountPath("y\\a"));
}

TEST(UNCPathTest, PrefixKindsAndSplit) {
  struct Case {
    const char* text;
    bool unc;
    int kind;
    const char* server;
    const char* share;
    const char* rest;
  } cases[] = {
      {"\\\\srv\\data\\x\\y", true, 0, "srv", "data", "x\\y"},
      {"\\\\srv", true, 0, "srv", "", ""},
      {"\\\\srv\\data", true, 0, "srv", "data", ""},
      {"\\\\srv\\data\\", true, 0, "srv", "data", ""},
      {"\\\\\\share", false, 0, "", "", ""},
      {"C:\\x", false, 0, "", "", ""},
      {"\\dir\\file", true, 1, "dir", "file", ""},
      {"\\", true, 1, "", "", ""},
      {"", false, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    UNCPath path(c.text);
    EXPECT_EQ(path.IsUNC(), c.unc) << c.text;
    EXPECT_EQ(path.GetPrefixKind(), c.kind) << c.text;
    std::string server = "x", share = "x", rest = "x";
    path.Split(&server, &share, &rest);
    EXPECT_EQ(server, c.server) << c.text;
    EXPECT_EQ(share, c.share) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
  EXPECT_EQ(UNCPath("\\\\srv\\data\\x").GetShareRoot(), "\\\\srv\\data");
  EXPECT_EQ(UNCPath("\\\\srv").GetShareRoot(), "\\\\srv\\");
  EXPECT_TRUE(UNCPath("\\\\SRV\\d") == UNCPath("\\\\srv\\D"));
}

}  // namespace
