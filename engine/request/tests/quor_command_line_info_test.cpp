/*
 * Checks how a command line is parsed, which lines are refused and with what text, and which
 * process a valid line leads to. The tests go through the fixture's Parse, which resets one shared
 * instance before it reads the line, so a new call wipes what the last one left. Two tests walk
 * tables of lines, and the one on values reads the getters directly. The choice of a process is
 * checked last, on lines that have first been found valid.
 */
#include "engine/request/quor_command_line_info.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/request/do_command_process.h"
#include "engine/request/options_manager.h"

namespace {

class QuorCommandLineInfoTest : public ::testing::Test {
 protected:
  // OptionsManager holds the options file outside the fixture, so it is set back to an empty path
  // after each test. Otherwise a path set during one test could still be there in the next.
  void TearDown() override { OptionsManager::SetOptionsFile(std::string()); }

  // The reference is to the single shared instance, so a second Parse also changes what an earlier
  // reference shows. Read or copy the values before parsing another line.
  static QuorCommandLineInfo& Parse(const std::string& line) {
    QuorCommandLineInfo& info = QuorCommandLineInfo::GetInstance();
    info.Reset();
    info.Parse(line);
    return info;
  }
};

constexpr char kSeeManual[] = "See manual for explanation.";

TEST_F(QuorCommandLineInfoTest, LinesAreCheckedWithTheirErrorTexts) {
  struct Case {
    const char* line;
    bool valid;
    // An empty text does not mean a valid line: "/D /T t.qmt" and "/W abcd" are refused without
    // one. That is why validity is checked separately.
    const char* error;
  };
  // The rows pin limits as well as texts. The word after /W may have 5 to 8 characters: "abcde"
  // and "abcdefgh" pass, "abcd" and "abcdefghi" do not. The rule that /Q needs /X or /R has to
  // wait for the end of the line, since "/A f /Q /X" is valid although /X comes after /Q. For /X,
  // /R and /UX the text names the switch that came second.
  const Case cases[] = {
      {"/A f.kyv", true, ""},
      {"-a f.kyv", true, ""},
      {"/APPLY \"C:\\My Files\\f.kyv\"", true, ""},
      {"/A \"\"", true, ""},
      {"/A", false, kSeeManual},
      {"/D f.kyv /T t.qmt", true, ""},
      {"/D f.kyv", false, kSeeManual},
      {"/D /T t.qmt", false, ""},
      {"/SE f.exe /OEM text", true, ""},
      {"/C machine /T t", true, ""},
      {"/C machine", false, kSeeManual},
      {"/C machine /O C:\\options.xml", true, ""},
      {"/W", true, ""},
      {"/W abcde", true, ""},
      {"/W abcdefgh", true, ""},
      {"/W abcd", false, ""},
      {"/W abcdefghi", false, ""},
      {"/W /W", false, "/W used more than once"},
      {"/W /M", false, "/W can't be used with /M"},
      {"/W /D f", false, "/D can't be used with /W"},
      {"/W /T t", false, "/T or /P can't be used with /W"},
      {"/W /SE f", false, "/SE can't be used with /W"},
      {"/W /C m", false, "/C can't be used with /W"},
      {"/W /A f", false, "/A can't be used with /W"},
      {"/W /V v", false, "/V can't be used with /W"},
      {"/X /R", false, "problem with /R (already used, or used with /UX or /X)"},
      {"/R /X", false, "problem with /X (already used, or used with /R or /UX)"},
      {"/X /UX", false, "problem with /UX (already used, or used with /R or /X)"},
      {"/A f /Q", false, "/Q must be used with /X or /R"},
      {"/A f /Q /X", true, ""},
      {"/A f /NOPE", false, "Unknown command line option"},
      {"/A f g", false,
       "Problem with: /A, possibly a duplicate command line option, or bad parameter"},
      {"/A f upgradeoptionsdisabled", true, ""},
      {"/H", true, ""},
      {"-help", true, ""},
      {"/H /A f", false, "/H should not be used with any other command line parameters"},
      {"/UNDO C:\\undo.qud", true, ""},
      {"/UNDO C:\\undo.qud /X", false,
       "/UNDO should not be used with any other command line parameters"},
      {"/U", true, ""},
      {"/U /X", false, "/U should not be used with any other command line parameters"},
      {"/DISABLE Printers", true, ""},
      {"/DISABLE Printers /M", false, kSeeManual},
      {"/M", false, kSeeManual},
      {"/EMBEDDING", true, ""},
  };
  for (const Case& c : cases) {
    QuorCommandLineInfo& info = Parse(c.line);
    EXPECT_EQ(info.IsValid(), c.valid) << c.line;
    EXPECT_EQ(info.GetErrorText(), c.error) << c.line;
  }
}

TEST_F(QuorCommandLineInfoTest, ValuesAreReadOnlyWhileTheLineIsValid) {
  // An empty quoted name counts as given and is replaced by a default name, which ends in .exe for
  // the self-extracting file.
  EXPECT_EQ(Parse("/A \"\"").GetApplyFile(), "MyKYVStorage.kyv");
  EXPECT_EQ(Parse("/D \"\" /T C:\\t.qmt").GetCreateFile(), "MyKYVStorage.kyv");
  EXPECT_EQ(Parse("/SE \"\" /T C:\\t.qmt").GetSelfExtractingFile(), "MyKYVStorage.exe");
  QuorCommandLineInfo& apply = Parse("-A f.kyv -v C:\\check -user Ann -password secret1");
  EXPECT_EQ(apply.GetApplyFile(), "f.kyv");
  EXPECT_EQ(apply.GetValidate(), "C:\\check");
  EXPECT_EQ(apply.GetUser(), "Ann");
  EXPECT_EQ(apply.GetPassword(), "secret1");
  // The first value of a switch given twice stays.
  EXPECT_EQ(Parse("/C one /C two /T C:\\t.qmt").GetConnect(), "one");
  // The word after /W is read back through the same getter as the value of -password.
  EXPECT_EQ(Parse("/W pass5").GetPassword(), "pass5");
  EXPECT_TRUE(Parse("/W pass5").GetWait());
  EXPECT_EQ(Parse("/C machine /T C:\\Templates\\t.qmt").GetTemplate(), "C:\\Templates\\t.qmt");
  // A bare template name lies in the install folder.
  const std::string bare = Parse("/C machine /T t.qmt").GetTemplate();
  // "\t.qmt" is six characters long. Comparing just this ending keeps the test independent of the
  // folder put before it.
  EXPECT_EQ(bare.substr(bare.size() - 6), "\\t.qmt");
  EXPECT_NE(bare, "t.qmt");

  // The four-character word makes the whole line invalid, so even /W, which was given, reads as
  // false.
  QuorCommandLineInfo& invalid = Parse("/W abcd /USER Ann");
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_EQ(invalid.GetPassword(), "");
  EXPECT_FALSE(invalid.GetWait());
}

TEST_F(QuorCommandLineInfoTest, TheSwitchesChooseTheProcess) {
  struct Case {
    const char* line;
    DoCommandProcess::Choice choice;
  };
  // A valid line need not start anything: /DISABLE and /H parse without error and still give
  // kNothing.
  const Case cases[] = {
      {"/UNDO C:\\undo.qud", DoCommandProcess::kUndoAll},
      {"/D f.kyv /T t", DoCommandProcess::kCreateKYVFile},
      {"/SE f.exe /T t", DoCommandProcess::kCreateSelfExtracting},
      {"/A f.kyv", DoCommandProcess::kApplyKYVFile},
      {"/C machine /T t", DoCommandProcess::kClientConnectMigrate},
      {"/W", DoCommandProcess::kServerConnection},
      {"/DISABLE printers", DoCommandProcess::kNothing},
      {"/H", DoCommandProcess::kNothing},
  };
  for (const Case& c : cases) {
    QuorCommandLineInfo& info = Parse(c.line);
    // The test stops here on a refused line, because a choice made from it would say nothing about
    // its switches.
    ASSERT_TRUE(info.IsValid()) << c.line;
    EXPECT_EQ(DoCommandProcess::Choose(info), c.choice) << c.line;
  }
}

}  // namespace
