/*
 * Checks how the settings trees, one per kind from 0 to 2, are detected, preselected and kept in
 * step with filters and options. A test queues detection events in the fixture, asks the manager
 * for a tree, and reads back both the tree and the number of detection runs. A template tree
 * filled before that request passes its selection into the detected tree. Document extensions and
 * the file filter list are synchronised in both directions, and the archived trees are read by a
 * second executor. Trees, filters and options all hang on the fixture's executor, so the order of
 * set-up calls decides what GetTree does.
 */
#include "engine/settings/settings_tree_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/executor/executor_script_state.h"
#include "engine/files/file_tree_filter.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/files/file_tree_manager.h"
#include "engine/request/option_names.h"
#include "engine/settings/settings_tree_merger_process.h"
#include "engine/settings/testing/scripted_detection.h"
#include "engine/settings/tests/settings_machine.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

namespace {

using settings_testing::ScriptedDetection;
using Node = SettingsTree::Node;
using State = SettingsObject::State;

// Events added to detection_ run when a test asks the tree manager for a tree of that kind, so
// they must be queued before the GetTree call that is meant to see them.
class SettingsTreeManagerTest : public SettingsMachineTest {
 protected:
  // A detection event that adds an item of the running script below `parent`.
  static ScriptedDetection::Event AddItem(const std::string& parent,
                                          const std::string& name,
                                          const std::string& store = "Store") {
    // The strings are captured by value because the event runs later, inside GetTree, when the
    // arguments of AddItem no longer exist.
    return [parent, name, store](ExecutorThread& executor) {
      // Kind and script are read from the script state while the event runs, so one helper serves
      // all kinds and the item carries the path under which its event was queued.
      const std::int32_t kind = executor.GetScriptState().GetTreeKind();
      // GetCurrentTree hands out the tree without starting a detection; this code already runs
      // inside the detection of that same tree.
      executor.GetSettingsTreeManager().GetCurrentTree(kind)->InsertAtPath(
          SettingsObject(name, store, "Apply", "", executor.GetScriptState().GetCurrentScript()),
          parent);
    };
  }

  // The Word application with two document extensions, both selected.
  void AddWordDocuments() {
    SettingsTree& applications = Tree(SettingsTreeManager::kApplication);
    const std::string documents = "Word\\" + GetDocumentsItemName();
    for (const char* extension : {".doc", ".dot"})
      applications.InsertAtPath(SettingsObject(extension), documents)
          .item.SetState(State::Selected);
    // Setting a leaf's state leaves its parents alone, so the states of Word and its documents
    // item are derived here from the two extensions.
    applications.UpdateStates();
  }

  // Writes each filter as its pattern plus "+" if selected or "-" if not, in list order. One
  // comparison then covers pattern, selection and position: an unselected "*.dot" gives "*.dot-".
  std::vector<std::string> FilterMatches() {
    std::vector<std::string> matches;
    for (const auto& filter : Filters().GetFilters())
      matches.push_back(filter->GetMatch() + (filter->IsSelected() ? "+" : "-"));
    return matches;
  }

  // This is the executor's own list, the one that changes when an option is set, so tests see the
  // side effects of SetBoolOption through it.
  FileTreeFilterList& Filters() { return executor_->GetFileTreeManager().GetFilterList(); }

  ScriptedDetection detection_;
};

TEST_F(SettingsTreeManagerTest, TreesAreTitledByKindAndDetectedOnceFromTheirFolder) {
  struct Case {
    std::int32_t kind;
    const char* title;
    const char* folder;
  } cases[] = {{0, "System", "System Scripts"},
               {1, "Application", "Application Scripts"},
               {2, "Favrik", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The item matters for kind 2: if that tree stayed empty, the second GetTree below would
    // detect again and the run count would be 2 instead of 1.
    detection_.Add(c.kind, "Folder\\one.script", AddItem("", "Item"));
    StatusPtr status(new Status(0, 100));
    SettingsTreePtr tree = TreeManager().GetTree(c.kind, status);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetRoot().item.GetName(), c.title);
    EXPECT_EQ(tree->GetKind(), c.kind);
    EXPECT_TRUE(tree->IsBuilt());
    EXPECT_EQ(detection_.GetFolder(c.kind), c.folder);
    EXPECT_EQ(status->GetJoinStatusText(), "\r");
    ASSERT_NE(tree->FindByPath("Item"), nullptr);
    EXPECT_EQ(tree->FindByPath("Item")->item.GetScriptPath(), "Folder\\one.script");
    // The second request answers from the same tree.
    EXPECT_EQ(TreeManager().GetTree(c.kind, nullptr).get(), tree.get());
    EXPECT_EQ(detection_.GetRuns(c.kind), 1);
  }
  // Valid kinds are 0, 1 and 2; a value just past either end gives a null tree from both accessors
  // instead of an access outside the set.
  EXPECT_FALSE(TreeManager().GetTree(3, nullptr));
  EXPECT_FALSE(TreeManager().GetCurrentTree(-1));
}

// No events are queued, so both trees stay empty. Kind 0 still counts as done after one run, while
// kind 2 is detected on both requests because it has no items yet.
TEST_F(SettingsTreeManagerTest, EmptyGuidedTreeIsDetectedAgainOthersAreNot) {
  for (std::int32_t kind : {0, 2}) {
    TreeManager().GetTree(kind, nullptr);
    TreeManager().GetTree(kind, nullptr);
  }
  EXPECT_EQ(detection_.GetRuns(0), 1);
  EXPECT_EQ(detection_.GetRuns(2), 2);

  // Clearing takes the built mark away, so the next request for kind 0 detects anew. The run
  // counter is not reset by this and goes from 1 to 2.
  TreeManager().ClearTrees();
  EXPECT_FALSE(Tree(0).IsBuilt());
  TreeManager().GetTree(0, nullptr);
  EXPECT_EQ(detection_.GetRuns(0), 2);
}

// On the destination side GetTree skips detection but still marks the tree built, so callers there
// get an empty, finished tree to fill from elsewhere.
TEST_F(SettingsTreeManagerTest, DestinationDetectsNothingButCountsTheTreeBuilt) {
  executor_->SetFlag(ExecutorThread::kSourceSide, false);
  executor_->SetFlag(ExecutorThread::kDestinationSide, true);
  // The event is queued so that an empty tree proves that detection was skipped, not that it had
  // nothing to add.
  detection_.Add(0, "a.script", AddItem("", "Item"));
  SettingsTreePtr tree = TreeManager().GetTree(0, nullptr);
  EXPECT_TRUE(tree->IsBuilt());
  EXPECT_TRUE(tree->GetRoot().children.empty());
  EXPECT_EQ(detection_.GetRuns(0), 0);
}

TEST_F(SettingsTreeManagerTest, TemplateSelectsExistingItemsOnlyAndIsClearedAfter) {
  detection_.Add(1, "office.script", AddItem("Office", "Word"));
  detection_.Add(1, "office.script", AddItem("Office\\Word", "Macros"));
  detection_.Add(1, "office.script", AddItem("Office", "Excel"));
  // The template has to be filled before the first GetTree, because that call both applies it and
  // empties it.
  SettingsTreePtr from_template = TreeManager().GetTemplateTree(1);
  // The different case is deliberate: template items are matched to detected ones without regard
  // to case.
  from_template->InsertAtPath(SettingsObject("WORD"), "Office").item.SetState(State::Selected);
  from_template->InsertAtPath(SettingsObject("Gone"), "Office").item.SetState(State::Selected);
  from_template->UpdateStates();

  SettingsTreePtr tree = TreeManager().GetTree(1, nullptr);
  EXPECT_EQ(tree->FindByPath("Office\\Word")->item.GetState(), State::Selected);
  // Macros is not in the template. It is selected because selecting Word also selects the enabled
  // items below it.
  EXPECT_EQ(tree->FindByPath("Office\\Word\\Macros")->item.GetState(), State::Selected);
  EXPECT_EQ(tree->FindByPath("Office\\Excel")->item.GetState(), State::Unselected);
  // Word is selected and Excel is not, so their parent ends between the two.
  EXPECT_EQ(tree->FindByPath("Office")->item.GetState(), State::PartlySelected);
  // An item that the template names but detection did not find is dropped, not created.
  EXPECT_EQ(tree->FindByPath("Office\\Gone"), nullptr);
  // The pointer still refers to the manager's template tree, which is now empty and unbuilt, so
  // the same choice is not applied a second time.
  EXPECT_TRUE(from_template->GetRoot().children.empty());
  EXPECT_FALSE(from_template->IsBuilt());
}

TEST_F(SettingsTreeManagerTest, MergerBuildsOnlyTheTreesTheTemplateChoseFrom) {
  for (std::int32_t kind : {0, 1, 2})
    detection_.Add(kind, "a.script", AddItem("", "Item"));
  // Asking for a template tree does not count as a choice. This one stays empty, so the merger
  // leaves kind 0 undetected, as it does kind 1, whose template is not touched at all.
  TreeManager().GetTemplateTree(0);
  TreeManager()
      .GetTemplateTree(2)
      ->InsertAtPath(SettingsObject("item"), "")
      .item.SetState(State::Selected);
  SettingsTreeMergerProcess(*executor_, nullptr).Merge();
  EXPECT_EQ(detection_.GetRuns(0), 0);
  EXPECT_EQ(detection_.GetRuns(1), 0);
  EXPECT_EQ(detection_.GetRuns(2), 1);
  EXPECT_EQ(Tree(2).FindByPath("Item")->item.GetState(), State::Selected);
}

TEST_F(SettingsTreeManagerTest, TemplateDocumentItemsFollowTheFilterList) {
  // The detection finds Word with two extensions; the template chose ".doc" only, and the
  // filter list already holds an unselected "*.dot".
  const std::string documents = "Word\\" + GetDocumentsItemName();
  detection_.Add(1, "word.script", AddItem(documents, ".doc", ""));
  detection_.Add(1, "word.script", AddItem(documents, ".dot", ""));
  TreeManager()
      .GetTemplateTree(1)
      ->InsertAtPath(SettingsObject(".doc"), documents)
      .item.SetState(State::Selected);
  FileTreeFilterPtr dot(new FileTreeFilter());
  dot->SetMatch("*.dot");
  dot->SetSelected(false);
  // The filter must be in the list before GetTree, since building the tree is what brings the
  // document items and the list together.
  Filters().AddUnique(dot);

  SettingsTreePtr tree = TreeManager().GetTree(1, nullptr);
  // "*.dot" keeps its place and its unselected mark, and "*.doc" is appended as selected because
  // the template chose it.
  EXPECT_EQ(FilterMatches(), (std::vector<std::string>{"*.dot-", "*.doc+"}));
  EXPECT_EQ(tree->FindByPath(documents + "\\.doc")->item.GetState(), State::Selected);
  EXPECT_EQ(tree->FindByPath(documents + "\\.dot")->item.GetState(), State::Unselected);
  // One extension on and one off make the documents item partly selected, and that carries up to
  // Word.
  EXPECT_EQ(tree->FindByPath("Word")->item.GetState(), State::PartlySelected);
}

TEST_F(SettingsTreeManagerTest, IgnoringDocumentExtensionsTakesTheirFiltersOut) {
  TreeManager().GetTree(1, nullptr);
  AddWordDocuments();
  TreeManager().SyncDocumentFilters(Filters(), false, false);
  EXPECT_EQ(FilterMatches(), (std::vector<std::string>{"*.doc+", "*.dot+"}));
  // The same filters are not added twice.
  TreeManager().SyncDocumentFilters(Filters(), false, false);
  EXPECT_EQ(Filters().GetCount(), 2u);

  // Setting the option acts at once: both filters are gone without another SyncDocumentFilters
  // call.
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kIgnoreDocumentExtensions, true, true));
  EXPECT_TRUE(FilterMatches().empty());
  // While ignored, nothing is added or read unless forced.
  TreeManager().SyncDocumentFilters(Filters(), false, false);
  EXPECT_TRUE(FilterMatches().empty());
  EXPECT_FALSE(TreeManager().ReadDocumentFilters(Filters()));
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kIgnoreDocumentExtensions, false, true));
  // Turning the option off again does not by itself bring the filters back.
  EXPECT_TRUE(FilterMatches().empty());
}

TEST_F(SettingsTreeManagerTest, ReadDocumentFiltersSelectsExactlyTheSelectedFilters) {
  TreeManager().GetTree(1, nullptr);
  AddWordDocuments();
  FileTreeFilterPtr doc(new FileTreeFilter());
  // The pattern is in upper case to show that it still finds ".doc". No SetSelected call is
  // needed, as a new filter starts out selected.
  doc->SetMatch("*.DOC");
  Filters().AddUnique(doc);
  // The result tells whether a state changed. Here ".dot" goes from Selected to Unselected because
  // no filter names it; the second call below finds nothing left to change and returns false.
  EXPECT_TRUE(TreeManager().ReadDocumentFilters(Filters()));
  const std::string documents = "Word\\" + GetDocumentsItemName();
  EXPECT_EQ(Tree(1).FindByPath(documents + "\\.doc")->item.GetState(), State::Selected);
  EXPECT_EQ(Tree(1).FindByPath(documents + "\\.dot")->item.GetState(), State::Unselected);
  EXPECT_EQ(Tree(1).FindByPath("Word")->item.GetState(), State::PartlySelected);
  EXPECT_FALSE(TreeManager().ReadDocumentFilters(Filters()));
}

// Changing this option empties the system tree and takes its built mark away, except while the
// kReadableLocal flag is set; then the tree is kept as it is.
TEST_F(SettingsTreeManagerTest, OrphanOptionClearsTreesUnlessAKYVFileIsRead) {
  for (bool readable_local : {true, false}) {
    SCOPED_TRACE(readable_local);
    executor_->SetFlag(ExecutorThread::kReadableLocal, readable_local);
    TreeManager().GetTree(0, nullptr);
    Tree(0).InsertAtPath(SettingsObject("Item"), "");
    // The loop variable doubles as the option's value, so the second pass really changes it, from
    // true to false, and there is a change to react to.
    ASSERT_TRUE(
        Manager().SetBoolOption(option_names::kUseOrphanAccountProfiles, readable_local, true));
    EXPECT_EQ(Tree(0).IsBuilt(), readable_local);
    EXPECT_EQ(Tree(0).GetRoot().children.empty(), !readable_local);
  }
}

TEST_F(SettingsTreeManagerTest, ReadTreesLoseItemsWhoseScriptsAreGone) {
  const std::filesystem::path scripts = dir_ / "drive_c" / "Scripts";
  std::filesystem::create_directories(scripts / "System Scripts");
  std::ofstream(scripts / "System Scripts" / "kept.script") << "x";
  // There is no "compiled.script" beside this file: the compiled form alone is enough to keep the
  // item enabled.
  std::ofstream(scripts / "System Scripts" / "compiled.KYVSYM") << "x";
  ASSERT_TRUE(Manager().SetStringOption(option_names::kScriptsDirectory, "C:\\Scripts", true));
  // Script paths are relative to the tree's scripts folder, as detection writes them.
  SettingsTree& system = Tree(0);
  // "kept" comes first because Display is made on the way to it and takes over its script. With
  // "gone" first, Display itself would name a missing script.
  for (const char* script : {"kept", "compiled", "gone"}) {
    system
        .InsertAtPath(SettingsObject(script, "Store", "", "",
                                     std::string(script) + ".script"),
                      "Display")
        .item.SetState(State::Selected);
  }
  // Display is set by hand because inserting selected children does not select it. Starting from
  // Unselected, selected children would make it only PartlySelected when the states are derived.
  system.FindByPath("Display")->item.SetState(State::Selected);
  Tree(2).SetGuidedMigration(true);
  Tree(2)
      .InsertAtPath(SettingsObject("Guided", "", "", "", "nowhere.script"), "")
      .item.SetState(State::Selected);

  mfc::CMemFile file;
  {
    // The inner scope closes the archive, which flushes its buffer into the file before the file
    // is rewound and read.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    TreeManager().SerializeTrees(archive);
  }
  file.SeekToBegin();
  // Reading into another executor makes sure that the trees checked below come from the archive
  // and not from the ones just written.
  ExecutorThread reader(1002);
  {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    reader.GetSettingsTreeManager().SerializeTrees(archive);
  }
  SettingsTree& read = *reader.GetSettingsTreeManager().GetCurrentTree(0);
  EXPECT_TRUE(read.FindByPath("Display\\kept")->item.IsEnabled());
  EXPECT_TRUE(read.FindByPath("Display\\compiled")->item.IsEnabled());
  // The node stays in the tree. An item without its script is disabled and marked Unavailable, so
  // it can still be shown but not chosen.
  const SettingsObject& gone = read.FindByPath("Display\\gone")->item;
  EXPECT_FALSE(gone.IsEnabled());
  EXPECT_EQ(gone.GetState(), State::Unavailable);
  // An Unavailable child counts for no state of its parent.
  EXPECT_EQ(read.FindByPath("Display")->item.GetState(), State::Selected);
  EXPECT_EQ(read.GetRoot().item.GetName(), "System");
  // A guided-migration tree keeps its items whatever scripts exist.
  SettingsTree& guided = *reader.GetSettingsTreeManager().GetCurrentTree(2);
  EXPECT_TRUE(guided.IsGuidedMigration());
  EXPECT_TRUE(guided.FindByPath("Guided")->item.IsEnabled());
}

}  // namespace
