// The storing evaluator under the settings-tree walk double, and the storing run of the script
// state through the real walk: store functions fill the storage, an application's item stores
// the shortcuts and menu folders of its script, and a tree that carries its scripts stores each
// script file once.
#include "engine/executor/storing_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/executor/tests/storing_machine_test.h"
#include "engine/settings/settings_tree.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/shortcut_map.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_path.h"
#include "engine/testing/settings_tree_walk.h"
#include "shared/paths/file_path.h"
#include "shared/process/kyv_security_clients.h"

namespace {

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";
constexpr char kScriptName[] = "Store.script";
constexpr char kScript[] =
    "StoreFunction StoreApp() {\n"
    "  StoreValue(\"HKLM\\Software\\Vendor\\App\", \"Text\");\n"
    "}\n";
constexpr char kShortcut[] = "C:\\Desktop\\App.lnk";
constexpr char kMenuFolder[] = "C:\\Menu\\App";
constexpr char kOtherShortcut[] = "C:\\Desktop\\Other.lnk";

class StoringEvaluatorTest : public StoringMachineTest {
 protected:
  // The value and the files have to exist on the machine, or a missing catalog entry would not
  // show that the evaluator left them out on purpose.
  void SetUp() override {
    StoringMachineTest::SetUp();
    registry_testing::SetString(kApp, "Text", "text");
    WriteFile("Desktop\\App.lnk", "shortcut");
    WriteFile("Desktop\\Other.lnk", "shortcut");
    WriteFile("Menu\\App\\Readme.txt", "readme");
  }

  // Puts an item below the root with StoreApp as its store function. The state is set on the node
  // inside the tree, and the returned reference is to that same node.
  static SettingsTree::Node& Add(SettingsTree& tree,
                                 const std::string& name,
                                 SettingsObject::State state) {
    SettingsTree::Node& node =
        tree.InsertAtPath(SettingsObject(name, "StoreApp", {}, {}, kScriptName), std::string());
    node.item.SetState(state);
    return node;
  }

  // Maps a shortcut, with its menu folder, to the script.
  void EnterMapping(const std::string& script,
                    const std::string& shortcut,
                    const std::string& menu_folder) {
    // The mapping is filled in completely, its script path included, before it is entered in the
    // script state's local map, where the evaluator finds it by script.
    ShortcutMapping mapping(true);
    mapping.SetOrigin(1);
    mapping.SetExecutablePath(FilePath("C:\\Tools\\app.exe"));
    mapping.SetShortcutPath(FilePath(shortcut));
    mapping.SetMenuFolderPath(FilePath(menu_folder));
    mapping.EnterScriptPath(FilePath(script));
    executor_.GetScriptState().GetLocalShortcutMap(status_)->Enter(mapping);
  }

  // Whether the catalog has the file (or, with `folder`, the folder).
  bool IsStored(const std::string& path, bool folder = false) {
    KYVConstIteratorPtr entry = executor_.GetStorage()->GetFileCatalog()->Find(
        FilePath(path), folder ? 0 : 1, false, false);
    // A null iterator and an invalid one both mean that nothing was stored.
    return entry && entry->IsValid();
  }
  bool IsValueStored() {
    KYVConstIteratorPtr entry =
        executor_.GetStorage()->GetValueCatalog()->FindValue(ValuePath(kApp), "Text", false, false);
    return entry && entry->IsValid();
  }
};

// Three mappings cover the choice: one of the item's script with both paths, one of another script
// whose existing shortcut must stay out, and one of the item's script with empty paths, which must
// not upset the walk.
TEST_F(StoringEvaluatorTest, AnApplicationItemStoresTheShortcutsOfItsScript) {
  WriteFile("Scripts\\Store.script", kScript);
  ASSERT_NO_FATAL_FAILURE(CreateScript("Store", script_));
  EnterMapping(kScriptName, kShortcut, kMenuFolder);
  EnterMapping("Other.script", kOtherShortcut, std::string());
  EnterMapping(kScriptName, std::string(), std::string());
  // Even the unselected item has its store function run, so the value is expected in each case;
  // the state decides about the shortcut and menu folder alone. A partly selected item counts as
  // selected.
  const struct {
    SettingsObject::State state;
    bool stores_shortcuts;
  } kCases[] = {
      {SettingsObject::Selected, true},
      {SettingsObject::Unselected, false},
      {SettingsObject::PartlySelected, true},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.state);
    // Each case starts with an empty storage, since entries left by the selected case would make
    // the unselected one fail.
    ASSERT_NO_FATAL_FAILURE(registry_testing::UseNewMemoryStorage(executor_));
    ShareableReferenceCounterPtr<SettingsTree> tree(new SettingsTree("Application", 1));
    // The item's name is compared without regard to case.
    Add(*tree, "APPLICATION", test.state);
    StoringEvaluator evaluator(executor_.GetScriptState(), tree, status_);
    engine_testing::SettingsTreeWalk walk(executor_, script_.Get());
    // The walk gives one result for each item whose function it ran, here a single S_OK.
    EXPECT_EQ(walk.Walk(evaluator, tree->GetRoot(), status_), std::vector<win::HRESULT>{win::S_OK});
    EXPECT_TRUE(IsValueStored());
    EXPECT_EQ(IsStored(kShortcut), test.stores_shortcuts);
    // The menu folder with what it holds.
    EXPECT_EQ(IsStored(kMenuFolder, true), test.stores_shortcuts);
    EXPECT_EQ(IsStored("C:\\Menu\\App\\Readme.txt"), test.stores_shortcuts);
    EXPECT_FALSE(IsStored(kOtherShortcut));
  }
}

TEST_F(StoringEvaluatorTest, OtherItemsStoreOnlyWhatTheirFunctionStores) {
  WriteFile("Scripts\\Store.script", kScript);
  ASSERT_NO_FATAL_FAILURE(CreateScript("Store", script_));
  EnterMapping(kScriptName, kShortcut, kMenuFolder);
  ShareableReferenceCounterPtr<SettingsTree> tree(new SettingsTree("Application", 1));
  // The mapping and the tree are those of an application, but the item's own name is not, and that
  // is enough to keep the shortcut out.
  Add(*tree, "Mail", SettingsObject::Selected);
  StoringEvaluator evaluator(executor_.GetScriptState(), tree, status_);
  engine_testing::SettingsTreeWalk walk(executor_, script_.Get());
  walk.Walk(evaluator, tree->GetRoot(), status_);
  EXPECT_TRUE(IsValueStored());
  EXPECT_FALSE(IsStored(kShortcut));
  EXPECT_EQ(evaluator.GetStartedMessage(tree->GetRoot().children[0]->item),
            "Started storing \"Mail\", (\"Store.script\")");
  EXPECT_EQ(evaluator.GetStoppedMessage(tree->GetRoot().children[0]->item),
            "Stopped storing \"Mail\", (\"Store.script\")");
}

// The storing run walks the System tree through the real walk: the approved script's function
// runs, and a tree that carries its scripts stores its script file once however often its items
// name it.
TEST_F(StoringEvaluatorTest, TheStoringRunWalksTheSelectedTrees) {
  // The script is written, approved and named by two items before the first run. Three runs
  // follow: a plain tree, the same tree carrying its scripts, and the tree with its items
  // unselected.
  ExecutorScriptState& state = executor_.GetScriptState();
  const std::string folder = state.GetSystemScriptsFolder();
  const std::string script_file = FilePath(FilePath(folder), kScriptName).GetString();
  // WriteFile takes a path without the drive, so substr(3) below cuts off "C:\"; the check makes
  // sure that those three characters are what is cut.
  ASSERT_EQ(script_file.rfind("C:\\", 0), 0u) << script_file;
  WriteFile(script_file.substr(3), kScript);
  SecurityScriptChecksum checksum;
  ASSERT_EQ(checksum.SetScriptPath(folder + "\\"), win::S_OK);
  // The script file is already in the folder at this point, as AddScript gets no more than its
  // name.
  ASSERT_EQ(checksum.AddScript(kScriptName), win::S_OK);

  SettingsTreePtr tree = executor_.GetSettingsTreeManager().GetCurrentTree(0);
  Add(*tree, "Mail", SettingsObject::Selected);
  Add(*tree, "News", SettingsObject::Selected);
  // The items' states were set directly, so the tree has to bring its own up to date before items
  // are counted or stored.
  tree->UpdateStates();
  EXPECT_EQ(state.CountStoreItems(), 2);

  state.RunStoring(status_);
  EXPECT_TRUE(IsValueStored());
  // In the first run the function's value is stored but the script file is not, as the tree does
  // not carry its scripts yet.
  EXPECT_FALSE(IsStored(script_file));
  ASSERT_FALSE(event_log_.contexts().empty());
  EXPECT_EQ(event_log_.contexts().back(), "General Exceptions");

  // From here on the tree carries its scripts, so the second run adds the file itself.
  tree->SetGuidedMigration(true);
  state.RunStoring(status_);
  EXPECT_TRUE(IsStored(script_file));
  const std::vector<std::string> lines = debug_log_.lines();
  // The log holds both runs: none from the first and one from the second, although two items name
  // the script.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Stored file: \"" + script_file + "\" "), 1);

  // An unselected tree is not walked.
  ASSERT_NO_FATAL_FAILURE(registry_testing::UseNewMemoryStorage(executor_));
  // The new storage above matters as much as the states: the value of the earlier runs would
  // otherwise still be found.
  for (auto& child : tree->GetRoot().children)
    child->item.SetState(SettingsObject::Unselected);
  tree->UpdateStates();
  EXPECT_EQ(state.CountStoreItems(), 0);
  state.RunStoring(status_);
  EXPECT_FALSE(IsValueStored());
}

}  // namespace
