// The making of the chosen applications' scripts on this machine: the names the selection gives,
// the applications included, the scripts written by the server's double and compiled by the real
// script engine, and the clearing of the scripts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/executor/executor_logs.h"
#include "engine/settings/making_favrik_scripts_process.h"
#include "engine/settings/tests/guided_machine.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/peer_executor.h"
#include "engine/testing/recording_log.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"

namespace {

using Files = std::set<std::string>;

constexpr char kEditor[] = "C:\\Program Files\\Edit\\edit.exe";
constexpr char kPaint[] = "C:\\Program Files\\Paint\\paint.exe";
constexpr char kDraw[] = "C:\\Program Files\\Draw\\draw.exe";
// Defines the store function that the Extra item below names, in a form the real script engine
// compiles.
constexpr char kValidScript[] =
    "StoreFunction SApplication() {\r\n  StoreKey(\"HKCU\\Software\\Extra\");\r\n}\r\n";

// Only the last extension is cut, so "a.b.script" gives "a.b". A name without an extension gives
// an empty string, even when a dot stands in its folder.
TEST(GuidedScriptBaseNameTest, TheFileNameLowerCasedWithoutItsLastExtension) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Guided Scripts\\Edit.script", "edit"},
      {"Paint.Script", "paint"},
      {"a.b.script", "a.b"},
      {"C:\\Folder.d\\NoExtension", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakingFavrikScriptsProcess::GetScriptBaseName(c.path), c.name) << c.path;
}

// Runs the making on a tree that SetUp has detected from three listed applications. A test selects
// items, calls Make and then looks at the scripts folder, the recorded calls and the event log.
class GuidedMakingTest : public GuidedMachineTest {
 protected:
  void SetUp() override {
    GuidedMachineTest::SetUp();
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
    // The list must be written before the detection, which builds the tree from it.
    WriteApplications({std::string(kEditor) + "|Edit|Editors\\Edit;Office\\Edit",
                       std::string(kPaint) + "|Paint|", std::string(kDraw) + "|Draw|"});
    executor_ = std::make_unique<PeerExecutor>(false, false, std::make_unique<MemoryStorage>());
    DetectGuidedTree(*executor_);
  }
  void TearDown() override {
    // The log is a member of the fixture, so it is taken out before the fixture is destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    executor_.reset();
    GuidedMachineTest::TearDown();
  }

  // Hides the inherited Tree that takes a kind, and reads the tree of this class's own executor.
  SettingsTree& Tree() { return *executor_->GetSettingsTreeManager().GetCurrentTree(2); }
  void Select(const std::string& path) {
    SettingsTree::Node* node = Tree().FindByPath(path);
    ASSERT_NE(node, nullptr) << path;
    node->item.SetState(SettingsObject::Selected);
    // Brings the states of the nodes above in line with the new selection.
    Tree().UpdateStates();
  }
  // Runs the making as a pass does; its result.
  bool Make(const StatusPtr& status = StatusPtr(new Status(0, 100))) {
    MakingFavrikScriptsProcess making(*executor_, status);
    EXPECT_TRUE(making.Initialize());
    const bool made = making.Execute();
    making.Finish();
    // The status must be finished after a failed making as well as after a successful one.
    EXPECT_TRUE(status->IsFinished());
    return made;
  }
  // The scripts folder's files, lower-cased.
  static Files ScriptFiles() {
    Files files;
    for (const auto& entry :
         std::filesystem::directory_iterator(options_testing::HostOf(kScriptsFolder)))
      files.insert(StringUtility::ToLower(entry.path().filename().string()));
    return files;
  }
  static void WriteScriptFile(const std::string& name, const std::string& text) {
    options_testing::WriteHostFile(
        options_testing::HostOf(std::string(kScriptsFolder) + "\\" + name), text);
  }

  RecordingLog event_log_;
  // Hides the executor of the settings fixture, so the tests of this class work on the peer
  // executor.
  std::unique_ptr<PeerExecutor> executor_;
};

TEST_F(GuidedMakingTest, TheSelectionNamesTheScriptsMadeAndCompiled) {
  // The editor twice, the painter's settings, and an item whose script has no extension.
  Select("Editors\\Edit\\Application");
  // The editor is now selected under both of its paths, yet both items name Edit.script and only
  // one script results.
  Select("Office\\Edit\\Settings");
  Select("Other Applications\\paint\\Settings");
  // A script path without an extension has an empty base name, so this selected item adds no
  // script.
  Tree().InsertAtPath(SettingsObject("Loose", "S", "A", "", "NoExtension"), "");
  Select("Loose");
  // A script of the folder the selection names in capitals is compiled; one with a further
  // extension is not.
  Tree().InsertAtPath(SettingsObject("Extra", "SApplication", "", "", "Extra.script"), "");
  Select("Extra");
  WriteScriptFile("EXTRA.SCRIPT", kValidScript);
  // Without its last extension this name is "extra.script", which differs from the selected
  // "extra".
  WriteScriptFile("extra.script.bak", kValidScript);

  EXPECT_TRUE(Make());
  EXPECT_TRUE(Tree().IsGuidedMigration());
  EXPECT_EQ(ScriptFiles(), (Files{"edit.script", "edit.kyvsym", "paint.script", "paint.kyvsym",
                                  "extra.script", "extra.kyvsym", "extra.script.bak"}));
  // The first line comes from the detection in SetUp, the second from the listing the making does
  // itself, and the third from the making of the scripts.
  EXPECT_EQ(Calls(),
            "initialize maps=1 database=no\r\ninitialize maps=1 database=no\r\n"
            "make database=no\r\n");
  EXPECT_TRUE(event_log_.lines().empty());
}

// An empty selection gives false, though the status finishes, and the tree isn't marked as a
// guided migration.
TEST_F(GuidedMakingTest, NoSelectionMakesNothing) {
  EXPECT_FALSE(Make());
  EXPECT_FALSE(Tree().IsGuidedMigration());
  EXPECT_EQ(ScriptFiles(), Files{});
}

TEST_F(GuidedMakingTest, AScriptThatDoesNotCompileFailsTheMakingAndIsLogged) {
  // Tells the server's double to write a script for Paint that the real engine rejects.
  WriteSettings({"broken=Paint"});
  Select("Other Applications\\paint\\Application");
  EXPECT_FALSE(Make());
  EXPECT_FALSE(ScriptFiles().count("paint.kyvsym"));
  // This has to stop the test on failure, because the next lines read the first entry.
  ASSERT_EQ(event_log_.lines().size(), 1u);
  EXPECT_NE(event_log_.lines()[0].find("Paint.script"), std::string::npos);
  EXPECT_NE(event_log_.lines()[0].find("Had syntax errors"), std::string::npos);
}

TEST_F(GuidedMakingTest, WithoutTheScriptServerTheMakingFailsWithTheWrappersError) {
  UnregisterDouble("VrnlGuidedMigrationServer.dll");
  Select("Other Applications\\paint\\Application");
  StatusPtr status(new Status(0, 100));
  // The process is driven by hand and not through Make, because Execute throws and Finish still
  // has to be called afterwards. The server is unregistered only after SetUp, so the tree was
  // detected normally.
  MakingFavrikScriptsProcess making(*executor_, status);
  ASSERT_TRUE(making.Initialize());
  try {
    making.Execute();
    ADD_FAILURE() << "nothing thrown";
  } catch (const ComException& exception) {
    EXPECT_EQ(exception.GetName(), "FavrikMigration::MakeScripts");
    EXPECT_EQ(exception.GetResult(), win::E_POINTER);
  }
  making.Finish();
}

// The last extension decides, in any letter case: "B.HDR" and "c.KyvSym" go, while "e.script.bak"
// stays.
TEST_F(GuidedMakingTest, ClearingTheFolderRemovesOnlyScriptsHeadersAndCompiledScripts) {
  for (const char* name : {"a.script", "B.HDR", "c.KyvSym", "d.txt", "e.script.bak", "F.Script"})
    WriteScriptFile(name, "x");
  DeleteFavrikScriptFiles();
  EXPECT_EQ(ScriptFiles(), (Files{"d.txt", "e.script.bak"}));
  // Without the server nothing is touched.
  UnregisterDouble("VrnlGuidedMigrationServer.dll");
  WriteScriptFile("g.script", "x");
  DeleteFavrikScriptFiles();
  EXPECT_EQ(ScriptFiles(), (Files{"d.txt", "e.script.bak", "g.script"}));
}

}  // namespace
