/*
 * Feeds small RTF sources, both well formed and damaged, to RtfToText and compares the plain text
 * that comes back.
 */
#include "platform/ui/rtf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

TEST(RtfTextTest, KeepsTextAndParagraphsAndDropsTheRest) {
  struct Case {
    const char* rtf;
    const char* text;
  } cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Hello\\par World}",
       "Hello\r\nWorld"},
      {"{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}\\b Bold\\b0  text}", "Bold text"},
      {"{\\rtf1{\\*\\generator Writer;}One\\line Two\\tab Three}", "One\r\nTwo\tThree"},
      {"{\\rtf1 Caf\\'e9 \\{braces\\} and \\\\slash}", "Caf\xE9 {braces} and \\slash"},
      {"{\\rtf1\\uc1 \\u233?t\\u8364?}", "\xE9t?"},
      {"{\\rtf1 line\r\nbreaks\nin the source}", "linebreaksin the source"},
      {"{\\rtf1 {\\info{\\title Secret}}shown}", "shown"},
      // Damaged input: unbalanced groups, a cut escape, a huge number.
      {"{\\rtf1 open {group", "open group"},
      {"}}}closing{", "closing"},
      {"{\\rtf1 cut \\'e", "cut "},
      {"{\\rtf1 \\u99999999999999999999? big}", "? big"},
      {"\\", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RtfToText(c.rtf), c.text) << c.rtf;
}

}  // namespace
}  // namespace ui
