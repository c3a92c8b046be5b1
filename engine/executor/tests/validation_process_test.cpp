// The validating pass on a sample machine: the validation process over the executor's storage,
// the validating run of the script state through the real walk, and the evaluator's steps.
#include "engine/executor/validation_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_script_state.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/executor/tests/storing_machine_test.h"
#include "engine/executor/validating_evaluator.h"
#include "engine/settings/settings_tree.h"
#include "engine/settings/settings_tree_manager.h"
#include "shared/errors/com_exception.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kScriptName[] = "Check.script";
// Each item that runs Check adds one "checked" line, so the lines in the tree log count the
// function's runs.
constexpr char kScript[] =
    "ValidateFunction Check() {\n"
    "  Print(\"checked\", DETAILED);\n"
    "}\n";

// A tree log whose file is deleted by clearing what it holds.
class TreeLog : public RecordingLog {
 public:
  // Counting the calls lets a test tell a log that was started afresh from one that was never
  // touched.
  bool DeleteFile() override {
    Clear();
    ++deletions;
    return true;
  }
  int deletions = 0;
};

// A storage whose opening throws what the test chose.
class ThrowingStorage : public MemoryStorage {
 public:
  explicit ThrowingStorage(bool component) : component_(component) {}
  // The two kinds of exception take different paths through the process: the component's is logged
  // with its own text, the other with a general one.
  bool Open() override {
    if (component_)
      throw ComException(1, "KYVSecurity::Check", win::E_FAIL);
    throw std::runtime_error("broken");
  }

 private:
  bool component_;
};

class ValidationProcessTest : public StoringMachineTest {
 protected:
  void SetUp() override {
    StoringMachineTest::SetUp();
    // Takes the tree log's place, so that the lines and contexts of a validating run can be read
    // back by the tests.
    ExecutorLogs::SetLog(ExecutorLogs::kTreeLog, &tree_log_);
  }

  // The System tree, built, with two selected items of the approved check script.
  void BuildSystemTree() {
    ExecutorScriptState& state = executor_.GetScriptState();
    const std::string folder = state.GetSystemScriptsFolder();
    // As WriteFile wants the path without its drive, the leading "C:\" is cut off. The file must
    // be there before the script is approved below.
    WriteFile(FilePath(FilePath(folder), kScriptName).GetString().substr(3), kScript);
    SecurityScriptChecksum checksum;
    ASSERT_EQ(checksum.SetScriptPath(folder + "\\"), win::S_OK);
    ASSERT_EQ(checksum.AddScript(kScriptName), win::S_OK);
    SettingsTreePtr tree = executor_.GetSettingsTreeManager().GetCurrentTree(0);
    for (const char* name : {"First", "Second"}) {
      // The function name goes into the fourth place, that of the validate function; the second,
      // used for store functions, stays empty.
      tree->InsertAtPath(SettingsObject(name, {}, {}, "Check", kScriptName), std::string())
          .item.SetState(SettingsObject::Selected);
    }
    tree->UpdateStates();
    // Without this mark Initialize returns false and no pass is run.
    tree->SetBuilt(true);
  }

  TreeLog tree_log_;
};

// A refused start must leave the earlier log as it was, so deletions stays at 0.
TEST_F(ValidationProcessTest, WithoutABuiltTreeNothingRunsOrIsLogged) {
  ValidationProcess process(executor_, status_);
  EXPECT_FALSE(process.Initialize());
  EXPECT_TRUE(debug_log_.lines().empty());
  EXPECT_TRUE(event_log_.lines().empty());
  EXPECT_EQ(tree_log_.deletions, 0);
}

TEST_F(ValidationProcessTest, TheTreeLogStartsAfreshAndTakesTheValidateFunctionsLines) {
  ASSERT_NO_FATAL_FAILURE(BuildSystemTree());
  // A leftover line: it would appear in the comparison below if the log were not started afresh.
  tree_log_.WriteLine("from the run before");
  // The process may use a default status of its own while it runs, but the one found here has to
  // be back afterwards; the last check compares the pointers.
  const StatusPtr before = ExecutorCommand::GetDefaultStatus();
  ValidationProcess process(executor_, status_);
  // The steps go in this order, and Execute is reached after Initialize has agreed to run.
  ASSERT_TRUE(process.Initialize());
  EXPECT_TRUE(process.Execute());
  process.Finish();
  EXPECT_EQ(tree_log_.deletions, 1);
  // Two items with the same function give two lines, and the leftover line is gone.
  EXPECT_EQ(tree_log_.lines(), (std::vector<std::string>{"checked", "checked"}));
  const std::vector<std::string> contexts = tree_log_.contexts();
  EXPECT_NE(std::find(contexts.begin(), contexts.end(), "Second"), contexts.end());
  EXPECT_EQ(status_->GetErrorCode(), 0u);
  EXPECT_TRUE(status_->IsFinished());
  EXPECT_FALSE(executor_.GetScriptState().IsValidating());
  EXPECT_EQ(ExecutorCommand::GetDefaultStatus().get(), before.get());
}

TEST_F(ValidationProcessTest, TwoItemsOfOneScriptTellThePathMapOnce) {
  executor_.SetFlag(ExecutorThread::kSourceSide, false);
  executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  ShareableReferenceCounterPtr<SettingsTree> tree(new SettingsTree("System", 0));
  SettingsTree::Node& first =
      tree->InsertAtPath(SettingsObject("First", {}, {}, "Check", kScriptName), std::string());
  SettingsTree::Node& second =
      tree->InsertAtPath(SettingsObject("Second", {}, {}, "Check", kScriptName), std::string());
  ValidatingEvaluator evaluator(executor_.GetScriptState(), tree, status_);
  // The cast gives null for a map of another type, and the assertion then stops the test before
  // the map is used.
  auto* map = dynamic_cast<ClientPathMap*>(
      executor_.GetPathMapManager().GetPathMap(StatusPtr(), false).get());
  ASSERT_TRUE(map);
  executor_.GetScriptState().SetCurrentScript(kScriptName);
  evaluator.BeginNode(status_, first);
  EXPECT_EQ(map->GetCurrentScriptPath().GetString(), kScriptName);
  // Blanking the path by hand makes a second telling visible: had the second item passed the
  // script on again, the path would be filled and not empty.
  map->SetScriptContext(FilePath());
  evaluator.BeginNode(status_, second);
  EXPECT_TRUE(map->GetCurrentScriptPath().IsEmpty());
}

TEST_F(ValidationProcessTest, AnExceptionEndsThePassInTheLogsUnlessCancelled) {
  ASSERT_NO_FATAL_FAILURE(BuildSystemTree());
  // A component's exception reaches the debug log alone, another exception reaches both logs, and
  // a cancelled pass leaves both empty although the same exception is thrown. A null text means
  // that no line is expected.
  const struct {
    bool component;
    bool cancelled;
    const char* debug;
    const char* event;
  } kCases[] = {
      {true, false, "Exception caught in ValidationProcess::Execute() : KYVSecurity::Check",
       nullptr},
      {false, false, "Caught unknown exception during Validation",
       "Caught unknown exception during Validation"},
      {false, true, nullptr, nullptr},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.debug ? test.debug : "cancelled");
    debug_log_.Clear();
    event_log_.Clear();
    auto storage = std::make_unique<ThrowingStorage>(test.component);
    ASSERT_TRUE(storage->Create());
    // The throwing storage is in place before the process is made, and each case gets a fresh one
    // with a fresh status.
    executor_.SetStorage(std::move(storage));
    const StatusPtr status(new Status(0, 100));
    ValidationProcess process(executor_, status);
    ASSERT_TRUE(process.Initialize());
    // Cancelling comes after Initialize, so it is Execute that has to notice it.
    status->SetCancelled(test.cancelled);
    // Execute returns true even when an exception ended the pass; in these cases false stands for
    // cancellation.
    EXPECT_EQ(process.Execute(), !test.cancelled);
    process.Finish();
    EXPECT_EQ(debug_log_.lines(),
              test.debug ? std::vector<std::string>{test.debug} : std::vector<std::string>{});
    EXPECT_EQ(event_log_.lines(),
              test.event ? std::vector<std::string>{test.event} : std::vector<std::string>{});
    // A component's exception leaves the system's last error, or -1.
    EXPECT_EQ(status->GetErrorCode() != 0, test.component);
  }
}

}  // namespace
