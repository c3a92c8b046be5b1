// The applying evaluator under the settings-tree walk double and the applying run through the
// real walk, on a sample machine whose captured registry value and shortcuts were removed: apply
// functions write back, an application's item applies the shortcuts of its script, the path map
// hears of each change of script once, and a carried script file is put below the temporary folder
// only when its path stays there.
#include "engine/executor/applying_evaluator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/accounts/client_path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_script_state.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/executor/tests/storing_machine_test.h"
#include "engine/files/file_storer.h"
#include "engine/settings/settings_tree.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/shortcut_map.h"
#include "engine/testing/settings_tree_walk.h"
#include "platform/win/files.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"

namespace {

using registry_testing::ReadString;
using registry_testing::SetString;

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";
constexpr char kScriptName[] = "Apply.script";
constexpr char kScript[] =
    "ApplyFunction ApplyApp() {\n"
    "  ApplyValue(\"HKLM\\Software\\Vendor\\App\", \"Text\", \"\", \"\");\n"
    "}\n";
// A desktop shortcut (kind 1) and one of kind 5, both to a program that is not there.
constexpr char kDesktopShortcut[] = "C:\\Desktop\\App.lnk";
constexpr char kOtherShortcut[] = "C:\\Elsewhere\\App.lnk";

class ApplyingEvaluatorTest : public StoringMachineTest {
 protected:
  void SetUp() override {
    StoringMachineTest::SetUp();
    SetString(kApp, "Text", "text");
    for (const char* path : {kDesktopShortcut, kOtherShortcut}) {
      FilePath(path).GetParent().CreateDirectory();
      ShortcutFile shortcut(FilePath(path), false);
      ASSERT_TRUE(shortcut.Open());
      ASSERT_TRUE(shortcut.SetTargetPath("C:\\Missing\\app.exe"));
      ASSERT_TRUE(shortcut.Save());
    }
  }

  // Captures the value and the shortcuts, then turns the executor into the destination that
  // lost them.
  void CaptureAndRemove() {
    ASSERT_TRUE(executor_.GetRegistryStorer()->Store(status_, RegistryPath(kApp),
                                                     std::string("Text"), false, "", true));
    for (const char* path : {kDesktopShortcut, kOtherShortcut}) {
      ASSERT_TRUE(executor_.GetFileStorer()->Store(status_, path, FileStorer::kFileKind, false,
                                                   false, false));
    }
    ASSERT_TRUE(Memory().Reopen());
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
    ASSERT_TRUE(registry_testing::DeleteValue(kApp, "Text"));
    for (const char* path : {kDesktopShortcut, kOtherShortcut})
      std::filesystem::remove(HostPath(std::string(path).substr(3)));
  }

  void EnterMapping(std::int32_t kind, const std::string& shortcut) {
    ShortcutMapping mapping(true);
    mapping.SetOrigin(kind);
    mapping.SetExecutablePath(FilePath("C:\\Missing\\app.exe"));
    mapping.SetShortcutPath(FilePath(shortcut));
    mapping.EnterScriptPath(FilePath(kScriptName));
    executor_.GetScriptState().GetLocalShortcutMap(status_)->Enter(mapping);
  }

  static SettingsTree::Node& Add(SettingsTree& tree,
                                 const std::string& name,
                                 SettingsObject::State state,
                                 const std::string& script = kScriptName) {
    SettingsTree::Node& node =
        tree.InsertAtPath(SettingsObject(name, {}, "ApplyApp", {}, script), std::string());
    node.item.SetState(state);
    return node;
  }

  bool Exists(const std::string& path) {
    return std::filesystem::exists(HostPath(std::string(path).substr(3)));
  }
};

TEST_F(ApplyingEvaluatorTest, AnApplicationItemAppliesTheShortcutsOfItsScript) {
  WriteFile("Scripts\\Apply.script", kScript);
  ASSERT_NO_FATAL_FAILURE(CreateScript("Apply", script_));
  EnterMapping(1, kDesktopShortcut);
  EnterMapping(5, kOtherShortcut);
  CaptureAndRemove();
  const struct {
    SettingsObject::State state;
    bool applies_shortcuts;
  } kCases[] = {{SettingsObject::Unselected, false}, {SettingsObject::PartlySelected, true}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.state);
    ShareableReferenceCounterPtr<SettingsTree> tree(new SettingsTree("Application", 1));
    // The item's name is compared without regard to case.
    Add(*tree, "application", test.state);
    ApplyingEvaluator evaluator(executor_.GetScriptState(), tree, status_);
    engine_testing::SettingsTreeWalk walk(executor_, script_.Get());
    EXPECT_EQ(walk.Walk(evaluator, tree->GetRoot(), status_), std::vector<win::HRESULT>{win::S_OK});
    EXPECT_EQ(ReadString(kApp, "Text"), "text");
    // Broken shortcuts are kept while no skip option is on.
    EXPECT_EQ(Exists(kDesktopShortcut), test.applies_shortcuts);
    EXPECT_EQ(Exists(kOtherShortcut), test.applies_shortcuts);
    EXPECT_EQ(evaluator.GetStartedMessage(tree->GetRoot().children[0]->item),
              "Started applying \"application\", (\"Apply.script\")");
  }
}

TEST_F(ApplyingEvaluatorTest, ThePathMapHearsOfEachChangeOfScriptOnce) {
  CaptureAndRemove();
  ShareableReferenceCounterPtr<SettingsTree> tree(new SettingsTree("Application", 1));
  SettingsTree::Node& first = Add(*tree, "First", SettingsObject::Selected);
  SettingsTree::Node& second = Add(*tree, "Second", SettingsObject::Selected);
  SettingsTree::Node& other = Add(*tree, "Other", SettingsObject::Selected, "Other.script");
  ApplyingEvaluator evaluator(executor_.GetScriptState(), tree, status_);
  ExecutorScriptState& state = executor_.GetScriptState();
  auto* map = dynamic_cast<ClientPathMap*>(
      executor_.GetPathMapManager().GetPathMap(StatusPtr(), false).get());
  ASSERT_TRUE(map);

  state.SetCurrentScript(kScriptName);
  evaluator.BeginNode(status_, first);
  EXPECT_EQ(map->GetCurrentScriptPath().GetString(), kScriptName);
  // The same script again: neither the map nor the failure mark is touched.
  state.MarkScript(true, std::string());
  map->SetScriptContext(FilePath());
  evaluator.BeginNode(status_, second);
  EXPECT_TRUE(map->GetCurrentScriptPath().IsEmpty());
  EXPECT_TRUE(state.HasFailed());
  state.SetCurrentScript("Other.script");
  evaluator.BeginNode(status_, other);
  EXPECT_EQ(map->GetCurrentScriptPath().GetString(), "Other.script");
  EXPECT_FALSE(state.HasFailed());
}

// The applying run walks the System tree through the real walk; a tree that carries its scripts
// puts each script file below the temporary folder once and refuses a path that leaves it.
TEST_F(ApplyingEvaluatorTest, TheApplyingRunWalksTheSelectedTreesAndPlacesCarriedScripts) {
  ExecutorScriptState& state = executor_.GetScriptState();
  const std::string folder = state.GetSystemScriptsFolder();
  const std::string script_file = FilePath(FilePath(folder), kScriptName).GetString();
  ASSERT_EQ(script_file.rfind("C:\\", 0), 0u) << script_file;
  WriteFile(script_file.substr(3), kScript);
  SecurityScriptChecksum checksum;
  ASSERT_EQ(checksum.SetScriptPath(folder + "\\"), win::S_OK);
  ASSERT_EQ(checksum.AddScript(kScriptName), win::S_OK);
  ASSERT_TRUE(executor_.GetFileStorer()->Store(status_, script_file, FileStorer::kFileKind, false,
                                               false, false));
  CaptureAndRemove();

  SettingsTreePtr tree = executor_.GetSettingsTreeManager().GetCurrentTree(0);
  SettingsObject& mail = Add(*tree, "Mail", SettingsObject::Selected).item;
  SettingsObject& bad = Add(*tree, "Bad", SettingsObject::Selected, "..\\..\\Evil.script").item;
  tree->UpdateStates();
  tree->SetGuidedMigration(true);
  state.RunApplying(status_);
  EXPECT_EQ(ReadString(kApp, "Text"), "text");
  ASSERT_FALSE(event_log_.contexts().empty());
  EXPECT_EQ(event_log_.contexts().back(), "General Errors");

  FilePath temporary = FilePath::GetTempDirectory();
  temporary.ConvertNames(true);
  const FilePath placed(temporary, kScriptName);
  EXPECT_EQ(mail.GetScriptPath(), placed.GetString());
  EXPECT_EQ(win::GetFileAttributes(placed.GetString().c_str()) & win::FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(bad.GetScriptPath(), "..\\..\\Evil.script");
}

}  // namespace
