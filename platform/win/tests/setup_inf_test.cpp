/*
 * Checks how INF text is split into sections, keys and fields, first on a string in memory and
 * then through the Setup calls on a file of a test machine. The calls hand a context from one to
 * the next: finding a line fills it, and reading fields or moving on starts from it. Failures are
 * checked through the last error, which tells an empty section from a missing one.
 */
#include "platform/win/setup_inf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/inf_text.h"
#include "platform/win/tests/test_machine.h"

namespace {

TEST(InfTextTest, LinesReadByTheSetupRules) {
  // Packs one rule into nearly every line: comments, quoted commas, doubled quotes, strings
  // defined earlier, a continued line, a doubled percent sign and a section that appears twice.
  win::InfText inf(
      "; header comment\r\n"
      "[Strings]\r\n"
      "Maker = \"Ace \"\"Office\"\" Co\"\r\n"
      "[Models]\r\n"
      "  Key One = First , \"Quoted, with comma\" ; comment\r\n"
      "%Maker% Laser = Install,\\\r\n"
      "   Continued\r\n"
      "lone.dll\r\n"
      "Empty =\r\n"
      "a,,b\r\n"
      "Percent = 100%% done, %Unknown%\r\n"
      "[models]\r\n"
      "Merged = yes\r\n");
  const auto* lines = inf.Section("MODELS");
  ASSERT_NE(lines, nullptr);
  struct Expected {
    // No key means that the line has no equals sign. "Empty =" is the opposite case: it has a key
    // but no fields.
    std::optional<std::string> key;
    std::vector<std::string> fields;
  };
  const std::vector<Expected> expected = {
      {"Key One", {"First", "Quoted, with comma"}},
      {"Ace \"Office\" Co Laser", {"Install", "Continued"}},
      {std::nullopt, {"lone.dll"}},
      {"Empty", {}},
      {std::nullopt, {"a", "", "b"}},
      {"Percent", {"100% done", "%Unknown%"}},
      {"Merged", {"yes"}},
  };
  ASSERT_EQ(lines->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*lines)[i].key, expected[i].key);
    EXPECT_EQ((*lines)[i].fields, expected[i].fields);
  }
  EXPECT_EQ((*lines)[1].Text(), "Install,Continued");
  // [Models] and [models] count as one section, which together with [Strings] makes two.
  EXPECT_EQ(inf.SectionNames().size(), 2u);
  EXPECT_EQ(inf.Section("Missing"), nullptr);
}

class SetupInfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteFile(machine_.c() / "drivers.inf",
                       "[Version]\r\nSignature=\"$Windows NT$\"\r\n"
                       "[Files]\r\none.dll\r\nTWO.DLL , src2.dll\r\nthree.hlp\r\n"
                       "[Empty]\r\n"
                       "[Models]\r\nLaser 5 = LASER5, old\r\nlaser 5 = second\r\n");
    inf_ = win::SetupOpenInfFile("C:\\drivers.inf", nullptr, win::INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf_, win::INVALID_HANDLE_VALUE);
  }
  void TearDown() override { win::SetupCloseInfFile(inf_); }

  // Index 0 is the key and the fields count from 1. The text has to fit into 64 characters with
  // its terminator.
  static std::string Field(const win::INFCONTEXT& context, win::DWORD index) {
    char buffer[64] = {};
    EXPECT_TRUE(win::SetupGetStringField(&context, index, buffer, sizeof buffer, nullptr));
    return buffer;
  }

  win::testing::TestMachine machine_;
  win::HINF inf_ = nullptr;
};

TEST_F(SetupInfTest, SectionsAreWalkedLineByLine) {
  win::INFCONTEXT context{};
  ASSERT_TRUE(win::SetupFindFirstLine(inf_, "files", nullptr, &context));
  std::vector<std::string> names;
  do {
    // These lines have no key, so field 0 is read successfully as empty text, giving "|one.dll".
    names.push_back(Field(context, 0) + "|" + Field(context, 1));
  } while (win::SetupFindNextLine(&context, &context));
  EXPECT_EQ(win::GetLastError(), win::ERROR_LINE_NOT_FOUND);
  EXPECT_EQ(names, (std::vector<std::string>{"|one.dll", "|TWO.DLL", "|three.hlp"}));

  // An empty section gives the same error as running past the last line, while a missing section
  // has an error of its own.
  EXPECT_FALSE(win::SetupFindFirstLine(inf_, "Empty", nullptr, &context));
  EXPECT_EQ(win::GetLastError(), win::ERROR_LINE_NOT_FOUND);
  EXPECT_FALSE(win::SetupFindFirstLine(inf_, "Nowhere", nullptr, &context));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SECTION_NOT_FOUND);
}

TEST_F(SetupInfTest, KeysMatchWithoutCaseAndTextsReportTheirSize) {
  win::INFCONTEXT context{};
  ASSERT_TRUE(win::SetupFindFirstLine(inf_, "Models", "LASER 5", &context));
  EXPECT_EQ(win::SetupGetFieldCount(&context), 2u);
  win::DWORD needed = 0;
  ASSERT_TRUE(win::SetupGetLineText(&context, nullptr, nullptr, nullptr, nullptr, 0, &needed));
  // sizeof counts the terminator, so 10 characters make 11. The line's text is its fields joined
  // by commas, without the key and the blanks.
  EXPECT_EQ(needed, sizeof "LASER5,old");
  char small[4];
  EXPECT_FALSE(
      win::SetupGetLineText(&context, nullptr, nullptr, nullptr, small, sizeof small, &needed));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  char text[32];
  // Without a context the line is looked up by file, section and key in the same call.
  ASSERT_TRUE(
      win::SetupGetLineText(nullptr, inf_, "Models", "laser 5", text, sizeof text, nullptr));
  EXPECT_STREQ(text, "LASER5,old");
  // The search includes the line the context stands on, so it finds the first "Laser 5" again.
  ASSERT_TRUE(win::SetupFindNextMatchLine(&context, "Laser 5", &context));
  EXPECT_EQ(Field(context, 1), "LASER5");
  // Moving the line on by one lets the next search pass the match it already had and reach the
  // second.
  context.Line += 1;
  ASSERT_TRUE(win::SetupFindNextMatchLine(&context, "Laser 5", &context));
  EXPECT_EQ(Field(context, 1), "second");
  // The second line has a single field, so asking for field 2 fails.
  EXPECT_FALSE(win::SetupGetStringField(&context, 2, text, sizeof text, nullptr));
}

TEST_F(SetupInfTest, OnlyTheCallersDirectoryIdsCanBeSet) {
  EXPECT_TRUE(win::SetupSetDirectoryId(inf_, 66000, "C:\\Drivers"));
  EXPECT_EQ(win::setup_internal::DirectoryPath(inf_, 66000), "C:\\Drivers");
  EXPECT_FALSE(win::SetupSetDirectoryId(inf_, win::DIRID_SYSTEM, "C:\\Elsewhere"));
  // An id that was never set has no folder, and this is reported as nothing rather than as an
  // empty path.
  EXPECT_EQ(win::setup_internal::DirectoryPath(inf_, 66001), std::nullopt);
}

// Stands outside the fixture, whose SetUp opens an INF that exists; this test needs a machine
// without one.
TEST(SetupInfOpenTest, AMissingFileIsRefused) {
  win::testing::TestMachine machine;
  EXPECT_EQ(win::SetupOpenInfFile("C:\\none.inf", nullptr, win::INF_STYLE_WIN4, nullptr),
            win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
