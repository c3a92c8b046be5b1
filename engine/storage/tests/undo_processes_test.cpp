// The undo processes on recordings of real set commands: what they undo, when they stop the
// shell, how they size the progress, and the options an executor's recording starts from.
#include "engine/storage/undo_processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/executor/set_commands.h"
#include "engine/request/quor_command_line_info.h"
#include "engine/storage/tests/undo_machine_test.h"
#include "engine/storage/undo_recorder.h"
#include "platform/ui/responder.h"
#include "platform/win/files.h"
#include "shared/ui/message_check_box.h"

namespace {

using namespace registry_testing;  // NOLINT: the registry helpers of the fixture

constexpr char kKey[] = "HKLM\\Software\\T";

// Counts how often an undo process stops the shell instead of really stopping it, and gives the
// tests a way to record changes to one registry key.
class UndoProcessesTest : public undo_testing::UndoMachineTest {
 protected:
  void SetUp() override {
    UndoMachineTest::SetUp();
    // The maker is static state and the lambda holds `this`, so TearDown has to remove it before
    // the fixture is destroyed.
    UndoShellScope::SetMaker([this](const StatusPtr&) {
      ++shell_stops_;
      return std::make_shared<int>(0);
    });
    // The command line info is a shared instance, so a flag left by an earlier test would alter
    // the result codes checked here: 1 when no pass ran, 2 after one did.
    QuorCommandLineInfo::GetInstance().SetUndoDone(false);
  }
  void TearDown() override {
    UndoShellScope::SetMaker(nullptr);
    UndoMachineTest::TearDown();
  }

  // Under the option `path` (inserted when new), sets value `name` of kKey to "changed".
  void Change(const std::string& path, const std::string& name) {
    OptionCommand option(&executor_, path);
    executor_.ExecuteWithUndo(option);
    // A failing assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SetValueCommand(&executor_, kKey, name, "changed", win::REG_SZ).Execute());
  }

  int shell_stops_ = 0;
};

// Nothing was recorded, so the file is absent. UndoRecording still expects Initialize and Execute
// to return true, which means the failure can be seen only in the status.
TEST_F(UndoProcessesTest, UndoAllWithoutAFileSetsErrorTwoAndChangesNothing) {
  SetString(kKey, "v", "before");
  const StatusPtr status = UndoRecording();
  EXPECT_EQ(status->GetErrorCode(), 2u);
  EXPECT_TRUE(status->IsFinished());
  EXPECT_EQ(shell_stops_, 0);
  EXPECT_EQ(ReadString(kKey, "v"), "before");
  EXPECT_EQ(QuorCommandLineInfo::GetInstance().GetResultCode(), 1);
}

TEST_F(UndoProcessesTest, AFileWithOnlyTheRootRunsNoPass) {
  {
    // The recorder lives in its own block so that it is gone before UndoRecording reads the same
    // file. An empty path names the root, for which AddOption answers false.
    UndoRecorder recorder(undo_testing::kRunUndoFile);
    recorder.SetExecutor(&executor_);
    EXPECT_FALSE(recorder.AddOption(OptionCommand(&executor_, std::string())));
  }
  const StatusPtr status = UndoRecording();
  EXPECT_EQ(status->GetErrorCode(), 0u);
  EXPECT_EQ(shell_stops_, 0);
  EXPECT_EQ(QuorCommandLineInfo::GetInstance().GetResultCode(), 1);
}

TEST_F(UndoProcessesTest, UndoAllCountsTheStepsItThenTakes) {
  SetString(kKey, "a", "before a");
  Change("Desk", "a");
  Change("Desk", "b");
  Change("Mail\\Accounts", "a");
  const StatusPtr status = UndoRecording();
  EXPECT_EQ(status->GetErrorCode(), 0u);
  // Value a was changed twice, and what returns is its text from before the first change, not the
  // "changed" that the second one replaced. Value b did not exist, so undoing it removes it.
  EXPECT_EQ(ReadString(kKey, "a"), "before a");
  EXPECT_EQ(ReadString(kKey, "b"), "<missing>");
  // One stop covers the whole pass, however many commands it undoes.
  EXPECT_EQ(shell_stops_, 1);
  EXPECT_EQ(QuorCommandLineInfo::GetInstance().GetResultCode(), 2);
  // One step per recorded command.
  EXPECT_EQ(status->GetMaxRange(), 3);
  // The range of 100 given at the start was replaced by the counted 3, and the steps taken must
  // match that count exactly.
  EXPECT_EQ(status->GetPosition(), status->GetMaxRange());
}

TEST_F(UndoProcessesTest, UndoSelectedTakesTheSelectionAndWhatLiesBelowIt) {
  SetString(kKey, "a", "before a");
  SetString(kKey, "c", "before c");
  Change("Apps\\Word", "a");
  Change("Apps\\Word\\Macros", "b");
  Change("Mail", "c");
  // The executor's recording is closed before a second recorder opens the same file.
  executor_.CloseUndoRecorder();

  UndoRecorder recorder(undo_testing::kRunUndoFile);
  recorder.SetExecutor(&executor_);
  ASSERT_TRUE(recorder.LoadTree());
  const StatusPtr status(new Status(0, 100));
  {
    // With no option selected Execute still succeeds, but it must not stop the shell or change a
    // value.
    UndoSelectedProcess nothing(status, &recorder, false);
    EXPECT_TRUE(nothing.Execute());
    EXPECT_EQ(shell_stops_, 0);
    EXPECT_EQ(ReadString(kKey, "c"), "changed");
  }
  // Only the parent is selected. Its child Macros has to be undone with it, while Mail, which lies
  // beside it, keeps its change.
  recorder.FindOption("Apps\\Word", recorder.GetRoot())->option->SetSelected(true);
  UndoSelectedProcess selected(status, &recorder, false);
  EXPECT_TRUE(selected.Execute());
  EXPECT_TRUE(status->IsFinished());
  EXPECT_EQ(shell_stops_, 1);
  EXPECT_TRUE(recorder.FindOption("Apps\\Word\\Macros", recorder.GetRoot())->option->IsUndone());
  EXPECT_EQ(ReadString(kKey, "a"), "before a");
  EXPECT_EQ(ReadString(kKey, "b"), "<missing>");
  EXPECT_EQ(ReadString(kKey, "c"), "changed");
}

// The undo file an executor records into, as the undo log options make it.
class UndoLogTest : public undo_testing::UndoMachineTest {};

TEST_F(UndoLogTest, NothingIsRecordedWithUndoLoggingOff) {
  SetBool(option_names::kUndoLogEnabled, false);
  OptionCommand option(&executor_, "Desk");
  EXPECT_FALSE(executor_.ExecuteWithUndo(option));
  EXPECT_EQ(executor_.GetUndoRecorder(), nullptr);
  EXPECT_EQ(win::GetFileAttributes(undo_testing::kRunUndoFile), win::INVALID_FILE_ATTRIBUTES);
  // Logging being off is not a failure: there is nothing to prepare, so the answer is true.
  EXPECT_TRUE(PrepareUndoLog(executor_, true));
  EXPECT_EQ(OptionsManager::GetInstance()->GetStringOption(option_names::kLastUndoLog), "");
}

TEST_F(UndoLogTest, OverwritingAnUndoFileIsAskedUntilTheCheckBoxSaysNoMore) {
  // SetUp turns the warning off, so it has to be turned on again for the question to appear.
  SetBool(option_names::kDontWarnOfUndoOverwrite, false);
  WriteBytes(undo_testing::kRunUndoFile, {1, 2, 3});
  // The answer is queued before the call that shows the dialog. The check box is pressed first,
  // then the button that answers No.
  ui::Responder::Instance().OnNextDialog("", [](win::HWND dialog) {
    ui::PressButton(dialog, MessageCheckBox::kCheckBoxId);
    ui::PressButton(dialog, win::IDCANCEL);  // No
  });
  EXPECT_FALSE(PrepareUndoLog(executor_, true));
  // The check box counts even though the answer was No.
  EXPECT_TRUE(OptionsManager::GetInstance()->GetBoolOption(option_names::kDontWarnOfUndoOverwrite));
  // Now the recording starts without a question and replaces the old file.
  StartRecording();
  EXPECT_EQ(OptionsManager::GetInstance()->GetStringOption(option_names::kLastUndoLog),
            undo_testing::kRunUndoFile);
  // Still the one dialog from before, so StartRecording did not ask again.
  EXPECT_EQ(ui::Responder::Instance().Shown().size(), 1u);
}

TEST_F(UndoLogTest, AnUndoPathThatIsALogFileMovesBesideIt) {
  // Once the ".." is resolved, this path is the same file as the undo path below, though the two
  // texts differ; comparing the raw option texts would miss the clash.
  SetText(option_names::kDebugLogPath, "C:\\Logs\\%KYV_machine_name%\\..\\debug.log");
  SetText(option_names::kUndoLogPath, "C:\\Logs\\debug.log");
  EXPECT_TRUE(PrepareUndoLog(executor_, true));
  const std::string moved =
      OptionsManager::GetInstance()->GetStringOption(option_names::kUndoLogPath);
  // The option keeps the machine name macro as text, while the executor's own path, checked below,
  // has it expanded.
  EXPECT_EQ(moved, "C:\\Logs\\%KYV_machine_name%_KYVChanges.undo");
  EXPECT_NE(executor_.GetUndoLogPath().find("_KYVChanges.undo"), std::string::npos);
  EXPECT_EQ(executor_.GetUndoLogPath().find('%'), std::string::npos);
}

}  // namespace
