#include "shared/process/command_line_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Talvora::CommandLineString;
using Groups = std::vector<std::pair<std::string, std::string>>;

Groups GroupsOf(const CommandLineString& line) {
  Groups groups;
  for (auto it = line.Begin(); it.IsValid(); ++it)
    groups.emplace_back(it.GetName(), it.GetValue());
  return groups;
}

TEST(CommandLineStringTest, SyntaxAndGroups) {
  struct Case {
    const char* text;
    bool valid;
    Groups groups;
  } cases[] = {
      {"/A \"C:\\My Files\\Ann.kyv\" /UNDO", true, {{"A", "C:\\My Files\\Ann.kyv"}, {"UNDO", ""}}},
      // The closing quote is added at the end.
      {"/UNDO /A \"C:\\My Files\\Ann.kyv", true, {{"UNDO", ""}, {"A", "C:\\My Files\\Ann.kyv"}}},
      {"first second", false, {{"", "first"}, {"", "second"}}},
      {"first /A x", true, {{"", "first"}, {"A", "x"}}},
      {"/A x /", false, {{"A", "x"}, {"", ""}}},
      {"/A ab\"cd", false, {{"A", "ab\"cd\""}}},
      // A tab is part of a token, not a separator.
      {"/A x\ty /B", true, {{"A", "x\ty"}, {"B", ""}}},
      {"/A\tx", false, {{"A\tx", ""}}},
      {"  /SERVER   name  ", true, {{"SERVER", "name"}}},
      {"", true, {}},
      {"/A x\n", false, {{"A", "x\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CommandLineString line(c.text);
    EXPECT_EQ(line.IsValid(), c.valid);
    EXPECT_EQ(GroupsOf(line), c.groups);
  }
}

TEST(CommandLineStringTest, IteratorPositions) {
  CommandLineString line("/A \"x y\" file /B");
  auto it = line.Begin();
  EXPECT_EQ(it.GetStart(), 0);
  EXPECT_EQ(it.GetValuePosition(), 3);
  EXPECT_EQ(it.GetEnd(), 8);
  auto previous = it++;
  EXPECT_EQ(previous.GetName(), "A");
  EXPECT_EQ(it.GetValue(), "file");
  EXPECT_EQ(it.GetStart(), 9);
  EXPECT_EQ((++it).GetName(), "B");
  EXPECT_EQ(it.GetValuePosition(), it.GetEnd());
  EXPECT_FALSE((++it).IsValid());
  EXPECT_TRUE(it == CommandLineString::Iterator());
  EXPECT_TRUE(CommandLineString::Iterator(&line, 9) == CommandLineString::Iterator(&line, 8));
}

TEST(CommandLineStringTest, LookupByWholeOrAbbreviatedName) {
  CommandLineString line("/u C:\\Undo\\Ann.kyu /APPLY");
  std::string value;
  EXPECT_TRUE(line.GetValue("UNDO", value, true));
  EXPECT_EQ(value, "C:\\Undo\\Ann.kyu");
  EXPECT_FALSE(line.GetValue("UNDO", value, false));
  EXPECT_EQ(line.Find("A", true).GetName(), "APPLY");
  EXPECT_EQ(line.Find("apply", false).GetName(), "APPLY");
  EXPECT_FALSE(line.Find("", true).IsValid());
  EXPECT_EQ(CommandLineString("bare /A").Find("", true).GetValue(), "bare");
}

TEST(CommandLineStringTest, SetSwitchAddsReplacesAndRemoves) {
  CommandLineString line("/A C:\\x.kyv");
  auto added = line.SetSwitch("T", "My Template", false);
  EXPECT_EQ(line.GetText(), "/A C:\\x.kyv /T \"My Template\"");
  EXPECT_EQ(added.GetName(), "T");
  EXPECT_EQ(added.GetValue(), "My Template");

  auto cleared = line.SetSwitch("a", "", false);
  EXPECT_EQ(line.GetText(), "/A /T \"My Template\"");
  EXPECT_EQ(cleared.GetName(), "A");
  EXPECT_EQ(cleared.GetValue(), "");

  // A value alone goes in front, and replaces the value alone there is.
  line.SetSwitch("", "first", false);
  EXPECT_EQ(line.GetText(), "first /A /T \"My Template\"");
  auto replaced = line.SetSwitch("", "C:\\a b", false);
  EXPECT_EQ(line.GetText(), "\"C:\\a b\" /A /T \"My Template\"");
  EXPECT_EQ(replaced.GetValue(), "C:\\a b");
  EXPECT_FALSE(line.SetSwitch("", "", false).IsValid());
  EXPECT_EQ(line.GetText(), "/A /T \"My Template\"");
  EXPECT_EQ(line.SetSwitch("B", "", false).GetName(), "B");
  EXPECT_EQ(line.GetText(), "/A /T \"My Template\" /B");

  // A value holding the switch character is quoted, so it stays a value.
  line.SetSwitch("T", "/x", false);
  EXPECT_EQ(line.GetText(), "/A /T \"/x\" /B");
  EXPECT_TRUE(line.IsValid());

  CommandLineString values("one two /A");
  EXPECT_FALSE(values.SetSwitch("", "", false).IsValid());
  EXPECT_EQ(values.GetText(), "two /A");
  EXPECT_FALSE(CommandLineString("/A").SetSwitch("", "", false).IsValid());
}

TEST(CommandLineStringTest, RemoveChecksTheIterator) {
  CommandLineString line("/A x /B y /C");
  CommandLineString other("/A x /B y /C");
  auto foreign = other.Find("B", false);
  EXPECT_FALSE(line.Remove(foreign));
  CommandLineString::Iterator end;
  EXPECT_FALSE(line.Remove(end));

  auto it = line.Find("B", false);
  // After the removal the copy's group runs past the end of the text.
  CommandLineString::Iterator stale = it;
  ASSERT_TRUE(line.Remove(it));
  EXPECT_EQ(line.GetText(), "/A x /C");
  EXPECT_EQ(it.GetName(), "C");
  EXPECT_FALSE(line.Remove(stale));
  ASSERT_TRUE(line.Remove(it));
  EXPECT_EQ(line.GetText(), "/A x");
  EXPECT_FALSE(it.IsValid());
}

TEST(CommandLineStringTest, EqualityIgnoresTheOrderOfGroups) {
  EXPECT_TRUE(CommandLineString("/A x /UNDO \"y z\"") == CommandLineString("/undo \"y z\" /A x"));
  EXPECT_FALSE(CommandLineString("/A x") == CommandLineString("/A X"));
  EXPECT_FALSE(CommandLineString("/A x") == CommandLineString("/A x /B"));
  EXPECT_TRUE(CommandLineString("") == CommandLineString("  "));
}

}  // namespace
