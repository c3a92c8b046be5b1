// The logs follow the engine's options: paths, levels and switches when the managers start and
// when an option changes, log path conflicts resolved, and the tree log's file.
#include "engine/request/log_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/request/message_tree.h"
#include "engine/request/option_names.h"
#include "engine/request/tests/options_fixture.h"
#include "shared/logs/log_manager.h"

namespace {

namespace on = option_names;

// Builds one option element of the options file. The name serves as display name too, and both
// name and value are inserted unescaped, so neither may contain XML markup.
std::string Option(const std::string& name, const std::string& value, const char* type) {
  return "<Option Name=\"" + name + "\"><Value>" + value + "</Value><Type>" + type +
         "</Type><DisplayName>" + name + "</DisplayName></Option>\n";
}

// The options file the log tests start from. A test changes the paths before Text() builds the
// file; the levels and switches are fixed. The four initial paths differ, so no conflict has to be
// resolved unless a test creates one.
struct LogDefaults {
  std::string event_path = "C:\\Logs\\event.log";
  std::string debug_path = "C:\\Logs\\debug.log";
  std::string network_path = "C:\\Logs\\network.log";
  std::string undo_path = "C:\\Logs\\undo.log";

  std::string Text() const {
    return "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>\n<Logs>\n" +
           Option(on::kEventLogPath, event_path, "STRING") +
           Option(on::kEventLogLevel, "1", "INTEGER") +
           Option(on::kCreateNewEventLogs, "0", "BOOLEAN") +
           Option(on::kDebugLogPath, debug_path, "STRING") +
           Option(on::kDebugLogEnabled, "1", "BOOLEAN") +
           Option(on::kDebugLogLevel, "3", "INTEGER") + Option(on::kTraceDebugLog, "0", "BOOLEAN") +
           Option(on::kNetworkLogPath, network_path, "STRING") +
           Option(on::kNetworkLogEnabled, "0", "BOOLEAN") +
           Option(on::kNetworkLogLevel, "1", "INTEGER") +
           Option(on::kTraceNetworkLog, "0", "BOOLEAN") +
           Option(on::kUndoLogPath, undo_path, "STRING") + Option(on::kLastEventLog, "", "STRING") +
           "</Logs>\n</KYVOptions>\n";
  }
};

class LogOptionsTest : public options_testing::OptionsMachineTest {
 protected:
  // The defaults have to be on disk and LogOptions installed before the options manager
  // initializes. The log manager comes last, so its logs find the options already loaded.
  void Start(const LogDefaults& defaults = LogDefaults()) {
    WriteDefaults(defaults.Text());
    LogOptions::Install();
    ASSERT_TRUE(OptionsManager::Initialize());
    LogManager::Initialize();
  }

  void TearDown() override {
    // Repeats until no instance is left, however often a test initialized the manager. The logs go
    // first, while the options still exist, because closing them stores the last event log's path
    // as an option.
    while (LogManager::GetInstance())
      LogManager::Terminate();
    while (OptionsManager::GetInstance())
      OptionsManager::Uninitialize();
    // These settings are static and would otherwise carry over into the next test.
    OptionsManager::SetOptionsFile(std::string());
    OptionsManager::SetLogOptionsApplier(nullptr);
    LogManager::SetOptionsBinding(nullptr);
    OptionsMachineTest::TearDown();
  }

  // Both accessors dereference the instance, so they may only be used after Start().
  static OptionsManager& Options() { return *OptionsManager::GetInstance(); }
  static LogManager& Logs() { return *LogManager::GetInstance(); }

  // Returns the bytes of a log in the test's own C: drive. Binary mode keeps the \r\n line ends
  // that the tests compare; a file that cannot be opened gives an empty string.
  std::string Read(const std::string& name) const {
    std::ifstream file(dir_ / "drive_c" / "Logs" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

TEST_F(LogOptionsTest, TheLogsTakeTheirOptionsAndFollowTheirChanges) {
  Start();
  // The reference is taken once and used throughout: option changes act on the existing log object
  // rather than replacing it.
  FileLog& debug = Logs().GetDebugLog();
  EXPECT_EQ(debug.GetPath(), "C:\\Logs\\debug.log");
  EXPECT_TRUE(debug.IsActive());
  EXPECT_EQ(debug.GetLevel(), 3);
  EXPECT_FALSE(debug.GetTrace());
  EXPECT_FALSE(Logs().GetNetworkLog().IsActive());
  EXPECT_EQ(Logs().GetEventLog().GetPath(), "C:\\Logs\\event.log");
  EXPECT_EQ(Logs().GetEventLog().GetLevel(), 1);
  // The defaults hold no level for the tree log; the value expected here equals the debug log's
  // level.
  EXPECT_EQ(Logs().GetTreeLog().GetLevel(), 3);

  debug.Write("before the move", 0);
  ASSERT_TRUE(Options().SetStringOption(on::kDebugLogPath, "C:\\Logs\\moved.log", false));
  EXPECT_EQ(debug.GetPath(), "C:\\Logs\\moved.log");
  debug.Write("after the move", 0);
  ASSERT_TRUE(Options().SetBoolOption(on::kDebugLogEnabled, false, false));
  // This line must be dropped, not held back: moved.log is searched for it at the end.
  debug.Write("while disabled", 0);
  ASSERT_TRUE(Options().SetBoolOption(on::kTraceDebugLog, true, false));
  EXPECT_TRUE(debug.GetTrace());

  ASSERT_TRUE(Options().SetBoolOption(on::kNetworkLogEnabled, true, false));
  ASSERT_TRUE(Options().SetIntOption(on::kNetworkLogLevel, 0, false));
  // With the level at 0 a message of level 0 is written and one of level 1 is not, so higher
  // numbers mean more detail.
  Logs().GetNetworkLog().Write("kept", 0);
  Logs().GetNetworkLog().Write("too detailed", 1);
  ASSERT_TRUE(Options().SetIntOption(on::kEventLogLevel, 0, false));
  EXPECT_EQ(Logs().GetEventLog().GetLevel(), 0);

  ASSERT_TRUE(Options().SetBoolOption(on::kCreateNewEventLogs, true, false));
  const std::string unique = Logs().GetEventLog().GetPath();
  // A search with rfind from position 0 can only match at the start, so this checks the prefix.
  // What follows event_ varies and is not compared.
  EXPECT_EQ(unique.rfind("C:\\Logs\\event_", 0), 0u) << unique;
  ASSERT_TRUE(Options().SetStringOption(on::kEventLogPath, "C:\\Logs\\other.log", false));
  EXPECT_EQ(Logs().GetEventLog().GetPath().rfind("C:\\Logs\\other_", 0), 0u);
  // Switching the option off brings back the plain path, so the generated name never replaced the
  // one in the option.
  ASSERT_TRUE(Options().SetBoolOption(on::kCreateNewEventLogs, false, false));
  EXPECT_EQ(Logs().GetEventLog().GetPath(), "C:\\Logs\\other.log");

  Logs().CloseLogs();
  // Closing records which event log was last in use.
  EXPECT_EQ(Options().GetStringOption(on::kLastEventLog), "C:\\Logs\\other.log");
  EXPECT_NE(Read("debug.log").find("before the move\r\n"), std::string::npos);
  const std::string moved = Read("moved.log");
  EXPECT_NE(moved.find("after the move\r\n"), std::string::npos);
  EXPECT_EQ(moved.find("while disabled"), std::string::npos);
  const std::string network = Read("network.log");
  EXPECT_NE(network.find("kept"), std::string::npos);
  EXPECT_EQ(network.find("too detailed"), std::string::npos);
}

TEST_F(LogOptionsTest, LogsOnOneFileAreMovedToTheirDefaultNamesAndTheOptionsSaved) {
  LogDefaults defaults;
  defaults.debug_path = "C:\\Logs\\same.log";
  // Differs from the debug path only in case and still counts as the same file. Of this pair the
  // debug log moves and the network log stays; the event log, which starts on the undo log's path,
  // moves as well.
  defaults.network_path = "C:\\LOGS\\SAME.LOG";
  defaults.event_path = "C:\\Logs\\undo.log";
  Start(defaults);
  EXPECT_EQ(Options().GetStringOption(on::kEventLogPath),
            "C:\\Logs\\%KYV_machine_name%_KYVEvent.log");
  EXPECT_EQ(Options().GetStringOption(on::kDebugLogPath),
            "C:\\Logs\\%KYV_machine_name%_KYVDebug.log");
  EXPECT_EQ(Options().GetStringOption(on::kNetworkLogPath), "C:\\LOGS\\SAME.LOG");
  // The new path is in the options file although the test never calls Save.
  EXPECT_EQ(request_testing::OptionsFileValueOf(on::kDebugLogPath),
            "C:\\Logs\\%KYV_machine_name%_KYVDebug.log");
  // The option keeps the %KYV_machine_name% placeholder, while the log itself works with the
  // expanded path.
  const std::string debug = Logs().GetDebugLog().GetPath();
  EXPECT_EQ(debug.find('%'), std::string::npos) << debug;
  EXPECT_NE(debug.find("_KYVDebug.log"), std::string::npos) << debug;
  EXPECT_EQ(Logs().GetEventLog().GetPath().find('%'), std::string::npos);
}

TEST_F(LogOptionsTest, ClosingTheTreeLogAppendsItsMessagesToItsFile) {
  Start();
  TreeLog& tree_log = Logs().GetTreeLog();
  tree_log.SetPath("C:\\Logs\\tree.log");
  // Without a context there is no group to put the message in, so it is refused.
  EXPECT_FALSE(tree_log.Write("no context", 1));
  tree_log.SetContext("Settings\\Desktop\\");
  EXPECT_TRUE(tree_log.Write("Wallpaper missing", 1));
  tree_log.SetContext("Files");
  EXPECT_TRUE(tree_log.Write("Locked", 0));
  EXPECT_FALSE(tree_log.WriteHex("ab", 2, 0));
  ASSERT_NE(MessageTree::OfTreeLog(tree_log), nullptr);
  // Files comes first although it was added last: its message has level 0, and Settings takes
  // level 1 from the message below it.
  EXPECT_EQ(MessageTree::OfTreeLog(tree_log)->GetText(),
            "Files\r\n\tLocked\r\nSettings\r\n\tDesktop\r\n\t\tWallpaper missing\r\n");
  tree_log.Close();
  const std::string once =
      "Files (0)\r\n\tLocked (0)\r\nSettings (1)\r\n\tDesktop (1)\r\n\t\tWallpaper missing (1)\r\n";
  EXPECT_EQ(Read("tree.log"), once);
  Logs().DeleteLogs();  // clears the tree, keeps the file
  EXPECT_EQ(MessageTree::OfTreeLog(tree_log)->GetText(), "");
  // With the tree empty, closing again appends nothing and the file keeps its single copy.
  tree_log.Close();
  EXPECT_EQ(Read("tree.log"), once);
}

}  // namespace
