// "Validate", "GetValidation", "FixValidated", "GetEvents" and "Undo" as the wizard sends them to
// the engine: their refusals, the event log as a list and undoing what an undo file recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

namespace fs = std::filesystem;

// The engine sees these paths on its C: drive; on the host, that drive is the "drive_c" folder
// under machine_dir_.
constexpr char kUndoFile[] = "C:\\Undo\\run.undo";
constexpr char kEventLog[] = "C:\\Logs\\events.log";
// Ends with the "Events:" line, so the entries written after it start on a line of their own.
constexpr char kEventLogHeader[] =
    "Varnell Tan Event Log\r\nLog level: Detailed\r\n\r\nDetails at end of file\r\n\r\n"
    "Events:\r\n";

class ValidationRequestsTest : public OneEngineTest {
 protected:
  // The ASSERT here only leaves this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well. "Migratable" stays true and "MultiUser" false for all tests; only
  // the three states they vary are parameters.
  void SetExecutor(bool exists, bool client, bool migrating) {
    ASSERT_FALSE(Send(test_requests::kSetExecutor,
                      BooleanElement("Exists", exists) + BooleanElement("Migratable", true) +
                          BooleanElement("Client", client) + BooleanElement("MultiUser", false) +
                          BooleanElement("Migrating", migrating))
                     .IsFault());
  }

  // The engine's event log becomes a file of the header and `entries`.
  void WriteEventLog(const std::string& entries) {
    const fs::path file = machine_dir_ / "drive_c" / "Logs" / "events.log";
    fs::create_directories(file.parent_path());
    // Binary mode keeps each "\r\n" as written, where text mode on Windows would make it "\r\r\n".
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine is told its path.
    std::ofstream(file, std::ios::binary) << kEventLogHeader << entries;
    ASSERT_FALSE(
        Send("SetCurrentLogPaths", std::string("<EventLogPath>") + kEventLog + "</EventLogPath>")
            .IsFault());
  }
};

// Each row sets an executor state, sends one request and names the fault code expected back.
// Without an existing executor, or with one that is not the client, the rows expect 5023; while
// migrating they expect 170, and the "Undo" row shows this holds on the non-client side too. The
// last two rows use an existing, idle client executor, so their 87 can only come from the body: a
// message that does not exist and an unknown icon format.
TEST_F(ValidationRequestsTest, EachRequestIsRefusedInTheStatesItCannotRunIn) {
  struct Case {
    const char* method;
    const char* body;
    bool exists;
    bool client;
    bool migrating;
    const char* fault;
  };
  const Case cases[] = {
      {"Validate", "", false, true, false, "5023"},
      {"Validate", "", true, true, true, "170"},
      {"GetValidation", "", false, true, false, "5023"},
      {"FixValidated", "", true, false, false, "5023"},
      {"FixValidated", "", false, true, false, "5023"},
      {"GetEvents", "", true, true, true, "170"},
      {"Undo", "<Path>C:\\Undo\\none.undo</Path>", true, false, true, "170"},
      {"FixValidated", "<Message><Name>Missing</Name><SubTree/></Message>", true, true, false,
       "87"},
      {"GetValidation", "<Icon Format=\"Bogus\"/>", true, true, false, "87"},
  };
  for (const Case& c : cases) {
    // Names the failing row in the output, since all rows share the same assertions.
    SCOPED_TRACE(std::string(c.method) + " " + c.body);
    ASSERT_NO_FATAL_FAILURE(SetExecutor(c.exists, c.client, c.migrating));
    Reply reply = Send(c.method, c.body);
    // A fault code means something only on a fault, so a reply without one ends the whole test,
    // while a wrong code below lets the remaining rows run.
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), c.fault);
  }
}

// With an executor ready but no settings built, validation succeeds and finds nothing. The
// follow-up requests must then cope with the empty result instead of faulting.
TEST_F(ValidationRequestsTest, ValidateWithoutBuiltSettingsLeavesNothingToList) {
  ASSERT_NO_FATAL_FAILURE(SetExecutor(true, true, false));
  const fs::path file = machine_dir_ / "drive_c" / "Logs" / "validation.log";
  fs::create_directories(file.parent_path());
  // Planted so that the file's absence afterwards proves that "Validate" removed it; without it
  // the check below would pass even if the path were ignored.
  std::ofstream(file) << "from an earlier validation";
  EXPECT_EQ(Answer("Validate", "<Path>C:\\Logs\\validation.log</Path>"), "");
  // The file is replaced by what the pass found: nothing.
  EXPECT_FALSE(fs::exists(file));
  // An empty list is answered as a bare parent path, which goes back unchanged in "FixValidated"
  // and must be accepted as nothing to fix.
  EXPECT_EQ(Answer("GetValidation"), "<ParentPath/>");
  EXPECT_EQ(Answer("FixValidated", "<ParentPath/>"), "");
}

TEST_F(ValidationRequestsTest, GetEventsListsTheEventLogWithItsIconsInEveryAnswer) {
  // A log with a header and no entries gives an empty answer, not a fault.
  ASSERT_NO_FATAL_FAILURE(WriteEventLog(std::string()));
  EXPECT_EQ(Answer("GetEvents"), "");

  // Each entry is a type line, a subject line, a message line and a blank line.
  ASSERT_NO_FATAL_FAILURE(
      WriteEventLog("Information\r\nDate/Time Stamp\r\nMonday\r\n\r\n"
                    "Warning\r\nHKCU\\Control Panel\\Mouse\r\nValue replaced\r\n\r\n"
                    "Error\r\nC:\\Projects\\plan.txt\r\nAccess denied\r\n\r\n"));
  // Three entries go in and two come out: "Information" is left out, and the names number only the
  // listed events, so the warning, second in the log, is 1 and the error is 2.
  const std::string events =
      "<Event><Name>1</Name><Type>Warning</Type><Path>HKCU\\Control Panel\\Mouse</Path>"
      "<Message>Value replaced</Message></Event>"
      "<Event><Name>2</Name><Type>Error</Type><Path>C:\\Projects\\plan.txt</Path>"
      "<Message>Access denied</Message></Event>";
  EXPECT_EQ(Answer("GetEvents"), events);
  // A list control names the elements it shows; every event is answered whole.
  EXPECT_EQ(Answer("GetEvents", "<ItemName/><Name/><Type/><Path/><Message/>"), events);

  // With and without an executor to hold the icons, each answer sends them again.
  for (bool executor : {false, true}) {
    SCOPED_TRACE(executor ? "with an executor" : "without an executor");
    ASSERT_NO_FATAL_FAILURE(SetExecutor(executor, true, false));
    // The expected indexes 1 and 0 show that the two listed events bring different icons.
    const std::string first = Answer("GetEvents", "<Icon Format=\"Path\"/>");
    EXPECT_NE(first.find("<Icon Index=\"1\"><Path"), std::string::npos) << first;
    EXPECT_NE(first.find("<Icon Index=\"0\"><Path"), std::string::npos) << first;
    // Comparing whole answers catches icons that are sent the first time only and then assumed to
    // be known by the wizard.
    EXPECT_EQ(Answer("GetEvents", "<Icon Format=\"Path\"/>"), first);
  }
}

TEST_F(ValidationRequestsTest, UndoUndoesTheOptionsSentBackSelectedOrEverything) {
  // Undone options are listed no more ("Allow Multiple Undo" is off on this machine).
  ASSERT_FALSE(Send(test_requests::kNewEngineRun).IsFault());
  // Two options share the parent "Desktop" and one stands at the top level, so undoing one child
  // can be told apart from undoing its whole branch.
  ASSERT_FALSE(
      Send(test_requests::kRecordUndo, std::string("<Path>") + kUndoFile +
                                           "</Path><Option>Desktop\\Wallpaper</Option>"
                                           "<Option>Desktop\\Colors</Option><Option>Mouse</Option>")
          .IsFault());
  const std::string named = std::string("<UndoLogPath>") + kUndoFile + "</UndoLogPath>";
  // The undo tree's answer with Colors selected, sent back inside "Undo".
  const std::string tree = Answer("GetUndoTree", named);
  // Keeps the answer from its first command on, dropping what precedes it. If the tag or the flag
  // below were absent, find would give npos and substr or replace would throw, failing the test.
  std::string selection = tree.substr(tree.find("<UndoCommand>"));
  const std::string colors = "<Name>Colors</Name><Selected>false</Selected>";
  // Flips this one flag and leaves the rest of the tree as the engine sent it, so "Undo" receives
  // the unselected options too and has to skip them.
  selection.replace(selection.find(colors), colors.size(),
                    "<Name>Colors</Name><Selected>true</Selected>");
  EXPECT_EQ(Answer("Undo", std::string("<Path>") + kUndoFile + "</Path>" + selection), "");
  const std::string after = Answer("GetUndoTree", named);
  // Only the selected option is gone; its sibling and the top-level option must survive.
  EXPECT_EQ(after.find("Desktop\\Colors"), std::string::npos) << after;
  EXPECT_NE(after.find("Desktop\\Wallpaper"), std::string::npos) << after;
  EXPECT_NE(after.find("<Path>Mouse</Path>"), std::string::npos) << after;

  // Without a path, the last undo file; without a selection, everything.
  ASSERT_FALSE(Send("SetOption", std::string("<Option><Name>Last undo Log</Name><Type>STRING"
                                             "</Type><Value>") +
                                     kUndoFile + "</Value></Option>")
                   .IsFault());
  // Sent with no body at all: the path comes from the option set above, and the two options left
  // are both undone, so the tree ends up empty.
  EXPECT_EQ(Answer("Undo"), "");
  EXPECT_EQ(Answer("GetUndoTree", named), "<ParentPath/>");
}

}  // namespace
}  // namespace engine_client
