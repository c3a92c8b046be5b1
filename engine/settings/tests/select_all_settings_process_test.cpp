/*
 * Drives a select-all over the settings trees of kinds 0, 1 and 2 and checks which items it
 * selects, how often each tree is detected, and when it refuses or stops. Scripted detection
 * functions fill the trees, so a test can count the runs per kind and then look the items up by
 * path. The executor needs its storage before the process is initialized, which is why the setup
 * sets one first.
 */
#include "engine/settings/select_all_settings_process.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/executor/executor_script_state.h"
#include "engine/settings/testing/scripted_detection.h"
#include "engine/settings/tests/settings_machine.h"
#include "engine/testing/memory_storage.h"

namespace {

using settings_testing::ScriptedDetection;
using State = SettingsObject::State;

class SelectAllSettingsProcessTest : public SettingsMachineTest {
 protected:
  void SetUp() override {
    SettingsMachineTest::SetUp();
    auto storage = std::make_unique<MemoryStorage>();
    ASSERT_TRUE(storage->Create());
    executor_->SetStorage(std::move(storage));
    for (std::int32_t kind : {0, 1, 2}) {
      detection_.Add(kind, "a.script", [](ExecutorThread& executor) {
        // The tree kind comes from the script state at the time of the call, so one function body
        // can fill whichever tree is being detected.
        SettingsTree& tree = *executor.GetSettingsTreeManager().GetCurrentTree(
            executor.GetScriptState().GetTreeKind());
        tree.InsertAtPath(SettingsObject("Detected"), "Apps");
        tree.InsertAtPath(SettingsObject("Off"), "Apps").item.SetEnabled(false);
      });
    }
  }

  // Runs a select-all on its worker thread; its result.
  bool SelectAll(const StatusPtr& status) {
    SelectAllSettingsProcess process(executor_.get(), status);
    if (!process.Initialize())
      return false;
    // EXPECT is used here because gtest's ASSERT macros return without a value and cannot stand in
    // a function returning bool.
    EXPECT_TRUE(process.StartThread());
    EXPECT_TRUE(process.WaitPumpingMessages());
    process.Finish();
    return process.HasSucceeded();
  }

  ScriptedDetection detection_;
};

TEST_F(SelectAllSettingsProcessTest, SelectsEveryEnabledItemOfTheThreeTrees) {
  // The System tree was built before and keeps its items on a single-user system.
  TreeManager().GetTree(0, nullptr);
  Tree(0).InsertAtPath(SettingsObject("Earlier"), "");
  StatusPtr status(new Status(0, 100));
  ASSERT_TRUE(SelectAll(status));
  EXPECT_TRUE(status->IsFinished());
  EXPECT_FALSE(executor_->IsMultiUser());
  for (std::int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    // For kind 0 the single run is the GetTree call above; the select-all reuses that tree.
    EXPECT_EQ(detection_.GetRuns(kind), 1);
    EXPECT_EQ(Tree(kind).FindByPath("Apps\\Detected")->item.GetState(), State::Selected);
    EXPECT_EQ(Tree(kind).FindByPath("Apps\\Off")->item.GetState(), State::Unselected);
    EXPECT_EQ(Tree(kind).FindByPath("Apps")->item.GetState(), State::Selected);
  }
  EXPECT_EQ(Tree(0).FindByPath("Earlier")->item.GetState(), State::Selected);
}

TEST_F(SelectAllSettingsProcessTest, MultiUserSystemClearsTheTreesOnce) {
  ASSERT_TRUE(options_testing::RegisterServer("Z:" VRNL_COMPONENTS_DIR "/KYVAccountProfileNT.dll"));
  TreeManager().GetTree(0, nullptr);
  Tree(0).InsertAtPath(SettingsObject("Earlier"), "");
  ASSERT_TRUE(SelectAll(nullptr));
  EXPECT_TRUE(executor_->IsMultiUser());
  // Detected again: what only the earlier tree held is gone.
  EXPECT_EQ(detection_.GetRuns(0), 2);
  EXPECT_EQ(Tree(0).FindByPath("Earlier"), nullptr);
  EXPECT_EQ(Tree(0).FindByPath("Apps\\Detected")->item.GetState(), State::Selected);

  // A second select-all keeps the trees: the count stays at 2 instead of rising to 3.
  ASSERT_TRUE(SelectAll(nullptr));
  EXPECT_EQ(detection_.GetRuns(0), 2);
}

TEST_F(SelectAllSettingsProcessTest, NeedsAStorageAndStopsWhenCancelled) {
  {
    ExecutorThread without_storage(1003);
    SelectAllSettingsProcess process(&without_storage, nullptr);
    EXPECT_FALSE(process.Initialize());
  }
  StatusPtr status(new Status(0, 100));
  // This function runs besides the one from SetUp, so tree 1 still gets its items but is cancelled
  // before they are selected.
  detection_.Add(1, "a.script", [status](ExecutorThread&) { status->SetCancelled(true); });
  EXPECT_FALSE(SelectAll(status));
  EXPECT_EQ(detection_.GetRuns(2), 0);
  EXPECT_EQ(Tree(0).FindByPath("Apps\\Detected")->item.GetState(), State::Selected);
  EXPECT_EQ(Tree(1).FindByPath("Apps\\Detected")->item.GetState(), State::Unselected);
}

}  // namespace
