/*
 * Checks how a path map finds the drive paths inside a longer text and replaces them while the
 * rest of the text stays. Two tests use a TablePathMap, whose rows fix each answer and which
 * records the calls it receives, so the text scanning is tested apart from any real machine. The
 * last one uses a plain PathMap without mappings.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/accounts/tests/table_path_map.h"

namespace {

// Quotes follow the result: the short form drops them, while the long form adds them to a path
// that gains a blank, provided a blank is among the extra delimiters.
TEST(MapPathsInTextTest, RewritesEveryDrivePathOfAText) {
  struct Case {
    const char* name;
    const char* text;
    const char* extra_delimiters;
    bool short_form;
    const char* expected;
  };
  const Case cases[] = {
      {"quoted program and argument in short form",
       "\"C:\\Program Files\\Edit\\edit.exe\" /p C:\\Data\\a.txt", " ", true,
       "D:\\PROGRA~1\\Edit\\edit.exe /p D:\\Data\\a.txt"},
      {"quoted path keeps its quotes in long form", "\"C:\\Data\\a.txt\" -x", " ", false,
       "\"D:\\My Data\\a.txt\" -x"},
      {"unquoted path gaining a blank is quoted", "open C:\\Data\\a.txt now", " ", false,
       "open \"D:\\My Data\\a.txt\" now"},
      {"no extra delimiters: no quotes added", "C:\\Data\\a.txt", "", false, "D:\\My Data\\a.txt"},
      {"digit before colon and backslash", "1:\\x;C:\\Data\\b", "; ", false,
       "1:\\x;\"D:\\My Data\\b\""},
      {"path up to the end of the text", "path=C:\\Data", "", false, "path=D:\\My Data"},
      {"terminators end a path", "C:\\Data\\a.txt|C:\\Data\\b.txt", "", false,
       "D:\\My Data\\a.txt|D:\\My Data\\b.txt"},
      {"unmapped path unchanged", "E:\\Other\\x", " ", false, "E:\\Other\\x"},
      {"no drive path", "plain text: \\x", " ", false, "plain text: \\x"},
      {"colon backslash at the start", ":\\x C:\\Data", " ", false, ":\\x \"D:\\My Data\""},
  };
  for (const Case& c : cases) {
    PathMapPtr map(new TablePathMap);
    auto& table = static_cast<TablePathMap&>(*map);
    table.AddRow("C:\\Program Files", "D:\\Program Files");
    // The short form cases get a destination without a blank, because the table knows a short name
    // only for edit.exe.
    table.AddRow("C:\\Data", c.short_form ? "D:\\Data" : "D:\\My Data");
    table.AddShortName("D:\\Program Files\\Edit\\edit.exe", "D:\\PROGRA~1\\Edit\\edit.exe");
    EXPECT_EQ(map->MapPathsInText(c.text, c.extra_delimiters, c.short_form), c.expected) << c.name;
  }
}

TEST(MapPathsInTextTest, AsksTheMapWithoutReverseListAndWithVariables) {
  PathMapPtr map(new TablePathMap);
  auto& table = static_cast<TablePathMap&>(*map);
  // The third argument asks for the short form and reaches the map as check_and_shorten.
  map->MapPathsInText("run \"C:\\Tools\\x.exe  \" C:\\y", " ", true);
  ASSERT_EQ(table.GetCallCount(), 2);
  // Trailing blanks are not part of a path.
  EXPECT_EQ(table.GetCalls()[0].path, "C:\\Tools\\x.exe");
  EXPECT_EQ(table.GetCalls()[1].path, "C:\\y");
  for (const TablePathMap::Call& call : table.GetCalls()) {
    EXPECT_TRUE(call.check_and_shorten);
    EXPECT_FALSE(call.use_reverse_list);
    EXPECT_TRUE(call.expand_variables);
  }
}

// Without a mapping the path comes back as written, with no quotes added.
TEST(MapPathsInTextTest, PathsTheMapCannotPlaceStay) {
  PathMapPtr map(new PathMap);
  EXPECT_EQ(map->MapPathsInText("x C:\\Data y", " ", false), "x C:\\Data y");
}

}  // namespace
