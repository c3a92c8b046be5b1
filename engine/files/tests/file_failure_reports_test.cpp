/*
 * Checks how the error code of a failed file operation turns into a decision to go on or stop, a
 * new state of the status, and log entries. Each table row sets the option of tolerated codes,
 * puts an error into a fresh status and calls the report function. A fatal error cancels the
 * status and keeps its code; otherwise the code is reset to 0. Event and debug log receive the
 * same texts, the debug entries at level 3.
 */
#include "engine/files/file_failure_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/files/tests/file_data_support.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "shared/errors/system_error.h"
#include "shared/process/status.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// The tests never create this file; the path serves as an argument and as the expected context of
// the event entries.
constexpr char kPath[] = "C:\\Data\\report.txt";

class FileFailureReportsTest : public file_data_testing::FileDataTest {
 protected:
  // Takes the tolerated codes as decimal numbers separated by commas; the cases also use a blank
  // after the comma.
  void List(const std::string& errors) {
    ASSERT_TRUE(OptionsManager::GetInstance()->SetStringOption(
        option_names::kNonFatalMigrationErrors, errors, true));
  }
};

// The event log entries a report writes: the system's text, then its number when fatal.
Entries Expected(win::DWORD error, int level, bool fatal) {
  // The plain message comes first; a fatal error adds the numbered form at the same level.
  Entries entries{{SystemError(error).Message(), level}};
  if (fatal)
    entries.emplace_back(SystemError(error).Message(true), level);
  return entries;
}

// Works on a copy, so the event entries stay usable. Texts and order are kept: an entry at level 0
// comes back at level 3.
Entries AtLevel(const Entries& entries, int level) {
  Entries moved = entries;
  for (auto& entry : moved)
    entry.second = level;
  return moved;
}

TEST_F(FileFailureReportsTest, ApplyFailures) {
  // A tolerated failure returns `go_on`, as the two rows for 206 show. Codes 2 and 3 log at level
  // 1, the other failures at 0. Code 112 is fatal until it is listed, and 1234 stays fatal when
  // only 112 is.
  struct Case {
    win::DWORD error;
    const char* listed;
    bool go_on;
    bool result;
    bool fatal;
    int level;  // -1: nothing logged
  } cases[] = {
      {0, "", true, true, false, -1},     {0, "", false, false, false, -1},
      {2, "", true, true, false, 1},      {3, "", true, true, false, 1},
      {5, "", true, true, false, 0},      {30, "", true, true, false, 0},
      {32, "", true, true, false, 0},     {183, "", true, true, false, 0},
      {206, "", true, true, false, 0},    {206, "", false, false, false, 0},
      {112, "", true, false, true, 0},    {112, "5, 112", true, true, false, 0},
      {5, "5,112", true, true, false, 0}, {1234, "112", true, false, true, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE("error " + std::to_string(test.error) + " listed \"" + test.listed + "\"");
    List(test.listed);
    Status status(0, 100);
    status.SetErrorCode(test.error);
    // Both recording logs belong to the fixture and would otherwise carry entries over from the
    // previous row.
    debug_.Clear();
    event_.Clear();
    EXPECT_EQ(ReportFileApplyFailure(status, test.go_on, FilePath(kPath)), test.result);
    EXPECT_EQ(status.IsCancelled(), test.fatal);
    EXPECT_EQ(status.GetErrorCode(), test.fatal ? test.error : 0);
    const Entries logged =
        test.level < 0 ? Entries{} : Expected(test.error, test.level, test.fatal);
    EXPECT_EQ(event_.entries(), logged);
    EXPECT_EQ(debug_.entries(), AtLevel(logged, 3));
  }
}

TEST_F(FileFailureReportsTest, StoreFailures) {
  // Unlike applying, storing returns false even for a tolerated error; only 0xFFFFFFFF gives true,
  // and it logs nothing. Code 0 is fatal although the option lists it.
  struct Case {
    win::DWORD error;
    const char* listed;
    bool result;
    bool fatal;
    bool logged;
  } cases[] = {
      {0xFFFFFFFF, "", true, false, false}, {5, "", false, false, true},
      {32, "", false, false, true},         {206, "", false, false, true},
      {0, "0", false, true, true},          {112, "", false, true, true},
      {112, "112", false, false, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE("error " + std::to_string(test.error) + " listed \"" + test.listed + "\"");
    List(test.listed);
    Status status(0, 100);
    status.SetErrorCode(test.error);
    debug_.Clear();
    event_.Clear();
    EXPECT_EQ(ReportFileStoreFailure(status, FilePath(kPath)), test.result);
    EXPECT_EQ(status.IsCancelled(), test.fatal);
    EXPECT_EQ(status.GetErrorCode(), test.fatal ? test.error : 0);
    // A failure without a code has only its number: its system text would report success.
    const Entries logged = !test.logged      ? Entries{}
                           : test.error == 0 ? Entries{{"Win32 error # 0", 0}}
                                             : Expected(test.error, 0, test.fatal);
    EXPECT_EQ(event_.entries(), logged);
    // Compares with the system's text for code 0, so no failure can be logged as a success.
    for (const auto& [text, level] : event_.entries())
      EXPECT_NE(text, SystemError(0).Message());
    EXPECT_EQ(debug_.entries(), AtLevel(logged, 3));
  }
}

TEST_F(FileFailureReportsTest, EventsAreWrittenUnderThePath) {
  Status status(0, 100);
  // A tolerated error when applying, as the row for 32 above shows.
  status.SetErrorCode(win::ERROR_SHARING_VIOLATION);
  ReportFileApplyFailure(status, true, FilePath(kPath));
  const std::vector<std::string> contexts = event_.contexts();
  // The path is set as context first and an empty one follows, so later events are not written
  // under this file.
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_EQ(contexts[0], kPath);
  EXPECT_EQ(contexts[1], "");
}

}  // namespace
