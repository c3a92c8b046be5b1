// The application options of a template laid over the guided-migration tree, and the Application
// tree's detection run again for the path map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/request/option_names.h"
#include "engine/settings/application_option_merger_process.h"
#include "engine/settings/merging_application_paths_process.h"
#include "engine/settings/tests/guided_machine.h"
#include "engine/testing/recording_log.h"

namespace {

using State = SettingsObject::State;

constexpr char kEditor[] = "C:\\Program Files\\Edit\\edit.exe";

// Lays option maps over trees that the tests build by hand. Each test calls AddApplication, then
// Merge or the tree manager, and reads the states back through StateOf. Merge drives the merging
// process directly, while one test goes through the manager to show that it merges by itself.
class ApplicationMergingTest : public SettingsMachineTest {
 protected:
  // An application node with its three parts, each detected at `detected`, and a leaf below
  // each part.
  void AddApplication(SettingsTree& tree, const std::string& path, const std::string& detected) {
    for (const char* part : {"Application", "Settings", "Documents on all local drives"}) {
      SettingsObject item(part, "S", "A", "", "Edit.script");
      // The detected file is set on the part and not on the leaf, so a leaf that ends up selected
      // got its state from the part above it.
      item.SetDetectedFile(detected);
      tree.InsertAtPath(item, path);
      tree.InsertAtPath(SettingsObject("Leaf", "S", "A", "", "Edit.script"), path + "\\" + part);
    }
    tree.UpdateStates();
  }
  static State StateOf(SettingsTree& tree, const std::string& path) {
    // The path must name an existing node, because the result of FindByPath is dereferenced at
    // once.
    return tree.FindByPath(path)->item.GetState();
  }
  static bool Merge(SettingsTree& tree, const ApplicationOptionMap& map) {
    // The callers already hold the tree in a pointer of their own, and this second one is made
    // from the plain address. That relies on the reference count being kept in the tree itself.
    ApplicationOptionMergerProcess merger(SettingsTreePtr(&tree), map);
    merger.Initialize();
    const bool merged = merger.Execute();
    merger.Finish();
    return merged;
  }
};

// The flags are a bit set: 1 names the Application part, 2 the Settings part and 4 the documents
// part. Flags of 5 are 1 + 4 and so leave Settings alone. The second case matches by bare file
// name in another letter case; the third has the same file name in another folder and matches
// nothing even with all three bits set.
TEST_F(ApplicationMergingTest, AnOptionSelectsTheWholeSubtreeOfEachPartItNames) {
  struct Case {
    const char* what;
    const char* key;
    std::uint32_t flags;
    State application;
    State settings;
    State documents;
  } cases[] = {
      {"settings only", kEditor, 2, SettingsObject::Unselected, SettingsObject::Selected,
       SettingsObject::Unselected},
      {"program and documents, by file name", "EDIT.EXE", 5, SettingsObject::Selected,
       SettingsObject::Unselected, SettingsObject::Selected},
      {"another application", "C:\\Other\\edit.exe", 7, SettingsObject::Unselected,
       SettingsObject::Unselected, SettingsObject::Unselected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh tree, so a selection made by one case can't show up in the next.
    SettingsTreePtr tree(new SettingsTree("Favrik", 2));
    AddApplication(*tree, "Editors\\Edit", kEditor);
    ApplicationOptionMap map;
    map.Add(ApplicationOptionObject(c.key, c.flags));
    // The merge succeeds in the third case too: an option that matches no application is no
    // failure.
    EXPECT_TRUE(Merge(*tree, map));
    // The first two parts are read at their leaves, which shows that the selection goes down the
    // subtree. The documents part is read at the node itself.
    EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Application\\Leaf"), c.application);
    EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Settings\\Leaf"), c.settings);
    EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Documents on all local drives"), c.documents);
  }
}

// Both entries fit the application. Had the entry by file name been used, or the two flags been
// combined to 3, Application would be selected as well; only the 2 of the full path takes effect.
TEST_F(ApplicationMergingTest, TheFullPathWinsOverTheFileName) {
  SettingsTreePtr tree(new SettingsTree("Favrik", 2));
  AddApplication(*tree, "Editors\\Edit", kEditor);
  ApplicationOptionMap map;
  map.Add(ApplicationOptionObject("edit.exe", 1));
  map.Add(ApplicationOptionObject(kEditor, 2));
  Merge(*tree, map);
  EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Application"), SettingsObject::Unselected);
  EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Settings"), SettingsObject::Selected);
}

TEST_F(ApplicationMergingTest, ASelectedNodeIsNotMergedButItsChildrenAreWalked) {
  SettingsTreePtr tree(new SettingsTree("Favrik", 2));
  AddApplication(*tree, "Editors\\Edit", kEditor);
  // The application node is selected while its parts are not: its own parts stay as they are,
  // a deeper application below it is merged.
  tree->FindByPath("Editors\\Edit")->item.SetState(SettingsObject::Selected);
  AddApplication(*tree, "Editors\\Edit\\Settings\\Plugin", kEditor);
  // The state is set once more because AddApplication ends with UpdateStates over the whole tree,
  // which may have derived the node's state anew from its unselected parts.
  tree->FindByPath("Editors\\Edit")->item.SetState(SettingsObject::Selected);
  ApplicationOptionMap map;
  // The outer application and the plugin were both detected at this path, so the one option fits
  // both, and only the selected state of the outer node keeps its Application part from being
  // merged.
  map.Add(ApplicationOptionObject(kEditor, 1));
  Merge(*tree, map);
  EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Application\\Leaf"), SettingsObject::Unselected);
  EXPECT_EQ(StateOf(*tree, "Editors\\Edit\\Settings\\Plugin\\Application\\Leaf"),
            SettingsObject::Selected);
}

TEST_F(ApplicationMergingTest, TheManagersOptionsAreLaidOverTheGuidedTree) {
  AddApplication(Tree(2), "Editors\\Edit", kEditor);
  ApplicationOptionMapPtr loaded(new ApplicationOptionMap);
  loaded->Add(ApplicationOptionObject(kEditor, 2));
  // Handing the map to the manager is enough: no merger is run here, yet the tree's states have
  // changed by the next line.
  TreeManager().SetApplicationOptionMap(loaded);
  EXPECT_EQ(StateOf(Tree(2), "Editors\\Edit\\Settings"), SettingsObject::Selected);
  // One of the three parts is selected, so their parent is partly selected.
  EXPECT_EQ(StateOf(Tree(2), "Editors\\Edit"), SettingsObject::PartlySelected);
  // A second template's options are added to the held ones.
  ApplicationOptionMapPtr more(new ApplicationOptionMap);
  more->Add(ApplicationOptionObject("c:\\program files\\edit\\EDIT.EXE", 1));
  TreeManager().SetApplicationOptionMap(more);
  // The paths differ only in case and so share one entry, whose flags are combined: 2 | 1 = 3.
  EXPECT_EQ(TreeManager().GetApplicationOptionMap()->Find(kEditor)->GetFlags(), 3u);
  EXPECT_EQ(StateOf(Tree(2), "Editors\\Edit\\Application"), SettingsObject::Selected);
}

class MergingApplicationPathsTest : public GuidedMachineTest {
 protected:
  bool RunMerging(const StatusPtr& status) {
    MergingApplicationPathsProcess merging(*executor_, status);
    EXPECT_TRUE(merging.Initialize());
    // The wait happens only when a thread was started. Finish runs either way, and HasSucceeded is
    // asked last.
    if (merging.StartThread())
      merging.WaitPumpingMessages();
    merging.Finish();
    return merging.HasSucceeded();
  }
};

TEST_F(MergingApplicationPathsTest, EachApplicationItemIsDetectedAgain) {
  // The items carry bare file names, so the scripts can be found only through this directory and
  // its "Application Scripts" folder, where the two files were written.
  ASSERT_TRUE(Manager().SetStringOption(option_names::kScriptsDirectory, "C:\\Scripts", true));
  for (const char* name : {"Editor", "Viewer"})
    options_testing::WriteHostFile(
        options_testing::HostOf(std::string("C:\\Scripts\\Application Scripts\\") + name +
                                ".script"),
        std::string("DetectFunction Detection() {\n  Print(\"") + name +
            " detected\", GENERAL);\n}\n");
  // The items name their scripts as a detection records them: by the file name, relative to the
  // folder of the tree's scripts.
  SettingsTree& applications = Tree(SettingsTreeManager::kApplication);
  for (const char* name : {"Editor", "Viewer"})
    applications.InsertAtPath(SettingsObject(name, "", "", "", std::string(name) + ".script"), "");
  applications.SetBuilt(true);
  RecordingLog debug;
  RecordingLog events;
  // The logs are locals registered by address, so both must be taken out again before the test
  // returns.
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug);
  ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &events);

  StatusPtr status(new Status(0, 100));
  EXPECT_TRUE(RunMerging(status));
  ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
  ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
  // The streamed text is evaluated only when the check fails, and then there is a first entry to
  // show.
  EXPECT_TRUE(events.entries().empty()) << events.entries().front().first;
  // The range of 0 to 100 the status began with is replaced by one step for each item.
  EXPECT_EQ(status->GetMaxRange(), 2);
  EXPECT_EQ(status->GetPosition(), 2);
  std::vector<std::string> detected;
  for (const std::string& line : debug.lines()) {
    // Other lines may stand in the debug log, so only those printed by the two scripts are kept,
    // in the order they ran.
    if (line.find(" detected") != std::string::npos)
      detected.push_back(line);
  }
  EXPECT_EQ(detected, (std::vector<std::string>{"Editor detected", "Viewer detected"}));
}

TEST_F(MergingApplicationPathsTest, AnEmptyTreeGivesAnEmptyRangeAndSucceeds) {
  Tree(SettingsTreeManager::kApplication).SetBuilt(true);
  StatusPtr status(new Status(0, 100));
  EXPECT_TRUE(RunMerging(status));
  EXPECT_EQ(status->GetMinRange(), 0);
  // The maximum drops from 100 to 0, and the status still has to end as finished.
  EXPECT_EQ(status->GetMaxRange(), 0);
  EXPECT_TRUE(status->IsFinished());
}

}  // namespace
