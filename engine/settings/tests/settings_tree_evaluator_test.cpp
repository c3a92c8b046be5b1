// The settings-tree walk through the real KYVScript and KYVSecurity servers on a sample machine:
// which functions run in which order, the steps it counts, and how failing, unapproved or
// misplaced scripts are skipped.
#include "engine/settings/settings_tree_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/executor_script_state.h"
#include "shared/process/kyv_security_clients.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/tests/settings_machine.h"
#include "engine/testing/recording_log.h"
#include "platform/com/bstr.h"
#include "platform/ui/responder.h"
#include "platform/win/registry.h"
#include "script/server/script_interfaces.h"
#include "servers/options/tests/options_machine.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

constexpr char kScripts[] = "C:\\Scripts";

// Calls each item's store function; records the slots the walk drives, and fails the call of
// the items named in `failing`.
class RecordingEvaluator : public SettingsTreeEvaluator {
 public:
  RecordingEvaluator(ExecutorScriptState& state,
                     const ShareableReferenceCounterPtr<SettingsTree>& tree,
                     const StatusPtr& status)
      : SettingsTreeEvaluator(state, tree, status, "Storing") {}

  // Holds item names in the order in which the walk begins them, whereas the list of calls below
  // holds full item paths.
  std::vector<std::string> begun;
  std::vector<std::string> called;
  std::vector<std::string> processed;
  std::set<std::string> failing;
  std::string cancel_after;
  // Gets one entry per begun item: the scripts folder option as it reads in the middle of the
  // walk.
  std::vector<std::string> scripts_option;

 protected:
  std::string GetFunctionName(const SettingsObject& item) override {
    return item.GetStoreFunction();
  }
  void BeginNode(const StatusPtr&, SettingsTree::Node& node) override {
    begun.push_back(node.item.GetName());
    scripts_option.push_back(
        OptionsManager::GetInstance()->GetStringOption(option_names::kScriptsDirectory));
  }
  win::HRESULT CallFunction(kyvscript::IScriptEvaluator* evaluator,
                            const SettingsObject& item) override {
    // The call is recorded before the forced failure is decided, so a failing item appears in this
    // list although its script function never runs.
    called.push_back(GetItemPath());
    if (failing.count(item.GetName()))
      return win::E_FAIL;
    win::UniqueBstr name(win::AnsiToBstr(item.GetStoreFunction()));
    return evaluator->Store(name.Get());
  }
  // Also reached for an item whose call failed, so a name in this list does not mean that its
  // function succeeded.
  void ProcessNode(const StatusPtr& status, SettingsTree::Node& node) override {
    processed.push_back(node.item.GetName());
    // Cancels the status handed in by the walk, which is there even when the test itself passes
    // null to Evaluate.
    if (node.item.GetName() == cancel_after)
      status->SetCancelled(true);
  }
  std::string GetStartedMessage(const SettingsObject& item) override {
    return "Storing " + item.GetName();
  }
  std::string GetStoppedMessage(const SettingsObject& item) override {
    return "Stored " + item.GetName();
  }
};

class SettingsTreeEvaluatorTest : public SettingsMachineTest {
 protected:
  void SetUp() override {
    SettingsMachineTest::SetUp();
    // The responder is shared by the whole process; the reset keeps messages shown in earlier
    // tests out of this test's count.
    ui::Responder::Instance().Reset();
    for (const char* server : {"KYVScript.dll", "KYVSecurity.dll", "TalvoraStatusImpl.dll"})
      ASSERT_TRUE(
          options_testing::RegisterServer(std::string("Z:") + VRNL_COMPONENTS_DIR + "/" + server))
          << server;
    // The logs are registered as plain pointers to members of this fixture, so they have to be
    // taken out again in TearDown before the fixture goes away.
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
    tree_ = ShareableReferenceCounterPtr<SettingsTree>(new SettingsTree("Application", 1));
  }
  void TearDown() override {
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, nullptr);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    SettingsMachineTest::TearDown();
  }

  static std::string ScriptName(const std::string& base) { return base + ".script"; }
  // Writes the script below C:\ and approves its contents.
  void WriteScript(const std::string& folder, const std::string& name, const std::string& text) {
    // The text has to be on disk before the checksum is made, since the approval covers the
    // contents as they are then. A later change to the file makes it unapproved again.
    options_testing::WriteHostFile(options_testing::HostOf(folder + "\\" + name), text);
    SecurityScriptChecksum checksum;
    ASSERT_TRUE(checksum.IsCreated());
    ASSERT_EQ(checksum.SetScriptPath(folder + "\\"), win::S_OK);
    ASSERT_EQ(checksum.AddScript(name), win::S_OK);
  }
  // A script whose store functions print their own names.
  static std::string Printing(const std::vector<std::string>& functions) {
    // For "StoreMail" this gives a StoreFunction named StoreMail whose body prints "ran
    // StoreMail"; that prefix is what Ran() searches the debug log for.
    std::string text;
    for (const std::string& function : functions)
      text +=
          "StoreFunction " + function + "() {\n  Print(\"ran " + function + "\", GENERAL);\n}\n";
    return text;
  }

  SettingsTree::Node& Add(const std::string& parent,
                          const std::string& name,
                          SettingsObject::State state,
                          const std::string& function = std::string(),
                          const std::string& script = std::string()) {
    // With no script given, the item belongs to Mail.script. The node is returned so that a test
    // can go on to disable it or give it a compiled path.
    SettingsTree::Node& node = tree_->InsertAtPath(
        SettingsObject(name, function, {}, {}, script.empty() ? mail_ : script), parent);
    node.item.SetState(state);
    return node;
  }

  // Lists the functions that really executed, in order, as opposed to the calls the evaluator
  // attempted. The line "ran StoreMail" yields "StoreMail", while the "Storing" and "Stored"
  // messages in the same log are passed over.
  std::vector<std::string> Ran() const {
    std::vector<std::string> ran;
    for (const std::string& line : debug_log_.lines()) {
      if (line.rfind("ran ", 0) == 0)
        ran.push_back(line.substr(4));
    }
    return ran;
  }

  ExecutorScriptState& State() { return executor_->GetScriptState(); }

  const std::string mail_ = ScriptName("Mail");
  ShareableReferenceCounterPtr<SettingsTree> tree_;
  RecordingLog debug_log_;
  RecordingLog event_log_;
};

TEST_F(SettingsTreeEvaluatorTest, ChosenItemsRunInOrderAndTheStepsAreCounted) {
  // The script defines a function for every item that names one, including those that must not
  // run, so a missing name in the result comes from the walk and not from a gap in the script.
  WriteScript(kScripts, mail_,
              Printing({"StoreBookmarks", "StoreDesktop", "StoreIcons", "StoreMail", "StoreRules",
                        "StoreSignatures", "StoreWallpaper", "StoreZeta", "StoreBrowser"}));
  // A disabled item is not run, yet its chosen children are.
  SettingsTree::Node& browser = Add("", "Browser", SettingsObject::Unavailable, "StoreBrowser");
  browser.item.SetEnabled(false);
  Add("Browser", "Bookmarks", SettingsObject::Selected, "StoreBookmarks");
  Add("", "Desktop", SettingsObject::PartlySelected, "StoreDesktop");
  Add("Desktop", "Icons", SettingsObject::Selected, "StoreIcons");
  Add("Desktop", "Wallpaper", SettingsObject::Unselected, "StoreWallpaper");
  // A selected item runs before its children; its unselected children do not run.
  Add("", "Mail", SettingsObject::Selected, "StoreMail");
  Add("Mail", "Rules", SettingsObject::Unselected, "StoreRules");
  Add("Mail", "Signatures", SettingsObject::Selected, "StoreSignatures");
  Add("", "Zeta", SettingsObject::Unselected, "StoreZeta");
  // Chosen, but with no function to call.
  Add("", "Plain", SettingsObject::Selected);

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  const std::int32_t steps = evaluator.CountItems();
  // Four steps are counted although five functions run below, so the count must not be taken for
  // the number of calls.
  EXPECT_EQ(steps, 4);
  StatusPtr status(new Status(0, steps));
  evaluator.Evaluate(status);

  const std::vector<std::string> expected = {"Bookmarks", "Desktop", "Icons", "Mail", "Signatures"};
  EXPECT_EQ(Ran(), (std::vector<std::string>{"StoreBookmarks", "StoreDesktop", "StoreIcons",
                                             "StoreMail", "StoreSignatures"}));
  EXPECT_EQ(evaluator.called,
            (std::vector<std::string>{"Browser\\Bookmarks", "Desktop", "Desktop\\Icons", "Mail",
                                      "Mail\\Signatures"}));
  EXPECT_EQ(evaluator.begun, expected);
  EXPECT_EQ(evaluator.processed, expected);
  // The event log gets the item's path as its context for each call, even though a successful walk
  // writes no lines to it.
  EXPECT_EQ(event_log_.contexts(), evaluator.called);
  // The walk has to end exactly on the counted total, and it leaves neither a status text nor a
  // child status behind.
  EXPECT_EQ(status->GetPosition(), steps);
  EXPECT_EQ(status->GetStatusText(), "");
  EXPECT_FALSE(status->GetChildStatus());
  EXPECT_TRUE(event_log_.lines().empty());
  const std::vector<std::string> debug = debug_log_.lines();
  // The started and stopped messages go to the debug log, once each per item.
  EXPECT_EQ(std::count(debug.begin(), debug.end(), "Storing Mail"), 1);
  EXPECT_EQ(std::count(debug.begin(), debug.end(), "Stored Mail"), 1);
}

TEST_F(SettingsTreeEvaluatorTest, SkippedOptionsAreUnselectedAndTheirChildrenStillRun) {
  WriteScript(kScripts, mail_,
              Printing({"StoreApplication", "StoreWord", "StoreDocuments", "StoreDoc"}));
  // With these two options set, the walk passes over the "Application" and "Documents on all local
  // drives" items themselves. Both have a function in the script, so only the options keep them
  // from running.
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kShowApplicationsForMigration, false, true));
  ASSERT_TRUE(Manager().SetBoolOption(option_names::kIgnoreDocumentExtensions, true, true));
  Add("", "Application", SettingsObject::Selected, "StoreApplication");
  Add("Application", "Word", SettingsObject::Selected, "StoreWord");
  Add("", "Documents on all local drives", SettingsObject::PartlySelected, "StoreDocuments");
  Add("Documents on all local drives", ".doc", SettingsObject::Selected, "StoreDoc");

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  const std::int32_t steps = evaluator.CountItems();
  StatusPtr status(new Status(0, steps));
  evaluator.Evaluate(status);

  EXPECT_EQ(Ran(), (std::vector<std::string>{"StoreWord", "StoreDoc"}));
  // The skipped parents are left out of the count as well: of four chosen items, Word and .doc
  // remain.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(status->GetPosition(), steps);
  // The skip is written back into the tree: the items started as Selected and PartlySelected.
  EXPECT_EQ(tree_->GetRoot().children[0]->item.GetState(), SettingsObject::Unselected);
  EXPECT_EQ(tree_->GetRoot().children[1]->item.GetState(), SettingsObject::Unselected);
}

TEST_F(SettingsTreeEvaluatorTest, FailingScriptIsMarkedAndItsOtherItemsSkipped) {
  const std::string other = ScriptName("Other");
  // The same failure is worded differently on the destination side, where it is reported as a
  // script mismatch.
  struct Case {
    bool destination;
    std::string line;
  } cases[] = {
      {false, "The script " + mail_ + " failed: Evaluate failed."},
      {true, "Script mismatch. " + mail_ + " does not match the script on the destination."},
  };
  WriteScript(kScripts, mail_, Printing({"StoreFilters", "StoreRules"}));
  WriteScript(kScripts, other, Printing({"StoreZoo"}));
  Add("", "Filters", SettingsObject::Selected, "StoreFilters");
  Add("", "Rules", SettingsObject::Selected, "StoreRules");
  Add("", "Zoo", SettingsObject::Selected, "StoreZoo", other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    executor_->SetFlag(ExecutorThread::kDestinationSide, c.destination);
    // Removes the failed mark left by the previous pass. With it in place, Filters would be
    // skipped in the second pass and never get to fail.
    State().MarkScript(false, mail_);
    debug_log_.Clear();
    event_log_.Clear();

    RecordingEvaluator evaluator(State(), tree_, nullptr);
    evaluator.SetScriptsFolder(kScripts);
    evaluator.failing = {"Filters"};
    StatusPtr status(new Status(0, evaluator.CountItems()));
    evaluator.Evaluate(status);

    // Filters fails and marks Mail.script, so Rules, from the same script, is neither called nor
    // processed. Zoo comes from another script and still runs.
    EXPECT_EQ(evaluator.called, (std::vector<std::string>{"Filters", "Zoo"}));
    EXPECT_EQ(evaluator.processed, (std::vector<std::string>{"Filters", "Zoo"}));
    EXPECT_EQ(Ran(), std::vector<std::string>{"StoreZoo"});
    EXPECT_EQ(event_log_.entries(), (Entries{{c.line, 3}}));
    EXPECT_EQ(State().GetFailedScripts(), std::list<std::string>{mail_});
    // The skipped item still takes its step: Filters, Rules and Zoo make 3, so the progress
    // reaches its end despite the failure.
    EXPECT_EQ(status->GetPosition(), 3);
  }
}

TEST_F(SettingsTreeEvaluatorTest, ScriptRunTimeErrorSkipsTheScriptsOtherItems) {
  // The first item names a function the script lacks: the script engine reports it.
  WriteScript(kScripts, mail_, Printing({"StoreRules"}));
  // Unlike the forced failure in the test above, this call does reach the script server, and the
  // error arises there.
  Add("", "Filters", SettingsObject::Selected, "StoreMissing");
  Add("", "Rules", SettingsObject::Selected, "StoreRules");

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  // A null status is accepted: the walk runs without a caller's progress object.
  evaluator.Evaluate(nullptr);

  EXPECT_EQ(evaluator.called, std::vector<std::string>{"Filters"});
  EXPECT_TRUE(Ran().empty());
  EXPECT_EQ(State().GetFailedScripts(), std::list<std::string>{mail_});
}

TEST_F(SettingsTreeEvaluatorTest, MissingScriptComponentIsReportedOnce) {
  WriteScript(kScripts, mail_, Printing({"StoreFilters", "StoreRules"}));
  // The fixture has already registered the server, so its own unregister function is called to
  // make creating the component fail while the scripts stay in place and approved.
  win::HMODULE module =
      win::LoadLibrary((std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVScript.dll").c_str());
  auto unregister = reinterpret_cast<win::DllRegisterServerFunction>(
      win::GetProcAddress(module, "DllUnregisterServer"));
  ASSERT_TRUE(unregister && unregister() == win::S_OK);
  Add("", "Filters", SettingsObject::Selected, "StoreFilters");
  Add("", "Rules", SettingsObject::Selected, "StoreRules");

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  evaluator.Evaluate(nullptr);

  EXPECT_TRUE(evaluator.called.empty());
  // Two items need the component, yet there is one log line and one message on screen. The first
  // attempt marks the script as failed, so the second item is skipped without another try.
  EXPECT_EQ(event_log_.entries(),
            (Entries{{"The application was unable to create the script component. Please "
                      "reinstall the application.",
                      0}}));
  EXPECT_EQ(ui::Responder::Instance().Shown().size(), 1u);
  EXPECT_EQ(State().GetFailedScripts(), std::list<std::string>{mail_});
}

TEST_F(SettingsTreeEvaluatorTest, ScriptsOutsideTheFolderOrUnapprovedAreNotRun) {
  WriteScript(kScripts, mail_, Printing({"StoreMail"}));
  const std::string changed = ScriptName("Changed");
  WriteScript(kScripts, changed, Printing({"StoreChanged"}));
  // One line break added after the approval is enough: the contents no longer match the checksum
  // that was stored for them.
  std::ofstream(options_testing::HostOf(std::string(kScripts) + "\\" + changed), std::ios::app)
      << "\n";
  // Each approved where it lies, but not below the scripts folder.
  const std::vector<std::string> outside = {
      "..\\Evil\\" + ScriptName("Parent"), "C:\\Evil\\" + ScriptName("Drive"),
      "\\Evil\\" + ScriptName("Rooted"), "Sub\\..\\..\\Evil\\" + ScriptName("Climbing"),
      "C:..\\Evil\\" + ScriptName("DriveRelative")};
  for (const std::string& path : outside) {
    // The file is written and approved under its bare name, "Parent.script" for the first path,
    // while the tree item carries the whole path. The approval therefore cannot be the reason why
    // it is not run.
    const std::string name = path.substr(path.rfind('\\') + 1);
    WriteScript("C:\\Evil", name, Printing({"StoreEvil"}));
    Add("", name, SettingsObject::Selected, "StoreEvil", path);
  }
  Add("", "Changed", SettingsObject::Selected, "StoreChanged", changed);
  Add("", "Mail", SettingsObject::Selected, "StoreMail");

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  evaluator.Evaluate(nullptr);

  EXPECT_EQ(Ran(), std::vector<std::string>{"StoreMail"});
  // Only the misplaced scripts are expected here. The changed script does not run either, but it
  // adds no line to the event log.
  Entries expected;
  for (const std::string& path : outside)
    expected.emplace_back(
        "The script " + path + " is not below the scripts folder and was not run.", 3);
  Entries lines = event_log_.entries();
  // Both lists are sorted so that the comparison does not depend on the order in which the walk
  // reaches the items.
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(SettingsTreeEvaluatorTest, CompiledFilesStayOutOfFoldersNamedByTheTree) {
  WriteScript(kScripts, mail_, Printing({"StoreMail"}));
  // The folder has to exist beforehand, because is_empty throws for a path that is not there.
  std::filesystem::create_directories(options_testing::HostOf("C:\\Elsewhere"));
  // The last six characters, "script", are replaced, which turns "Mail.script" into "Mail.KYVSYM".
  const std::string compiled = ScriptName("Mail").replace(mail_.size() - 6, 6, "KYVSYM");
  Add("", "Mail", SettingsObject::Selected, "StoreMail")
      .item.SetCompiledScriptPath("C:\\Elsewhere\\" + compiled);

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  evaluator.Evaluate(nullptr);

  EXPECT_EQ(Ran(), std::vector<std::string>{"StoreMail"});
  // The compiled file takes its name from the item's path but not its folder: it is written next
  // to the script, and the folder named by the tree stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(options_testing::HostOf("C:\\Elsewhere")));
  EXPECT_TRUE(
      std::filesystem::exists(options_testing::HostOf(std::string(kScripts) + "\\" + compiled)));
}

TEST_F(SettingsTreeEvaluatorTest, GuidedWalkTakesTheServersFolderAndLeavesTheOption) {
  ASSERT_TRUE(Manager().SetStringOption(option_names::kScriptsDirectory, kScripts, true));
  WriteScript("C:\\Guided Scripts", mail_, Printing({"StoreGuided"}));
  // Replaces the tree made in SetUp with one of kind 2. This must come before Add, which inserts
  // into whichever tree is current.
  tree_ = ShareableReferenceCounterPtr<SettingsTree>(new SettingsTree("Favrik", 2));
  Add("", "Mail", SettingsObject::Selected, "StoreGuided");
  // The script lies in the server's folder only: without the server the walk looks in the
  // option's folder and finds nothing to run.
  struct Case {
    bool server;
    std::vector<std::string> ran;
  } cases[] = {{false, {}}, {true, {"StoreGuided"}}};
  // The pass without the server has to come first, since the registration made in the second pass
  // is not undone in the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    if (c.server) {
      const std::string server = "Z:" VRNL_TEST_MODULES_DIR "/VrnlGuidedMigrationServer.dll";
      win::HKEY key = nullptr;
      ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT,
                                    "CLSID\\{1D18F22F-837E-4EDE-A62D-A2F39BE91ABC}\\InprocServer32",
                                    0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
                win::ERROR_SUCCESS);
      // The size includes the terminating null, as the registry expects for a REG_SZ value.
      win::RegSetValueEx(key, "", 0, win::REG_SZ,
                         reinterpret_cast<const win::BYTE*>(server.c_str()),
                         static_cast<win::DWORD>(server.size() + 1));
      win::RegCloseKey(key);
    }
    debug_log_.Clear();
    // No scripts folder is set on the evaluator here, unlike in the other tests, so the walk has
    // to find the folder by itself.
    RecordingEvaluator evaluator(State(), tree_, nullptr);
    evaluator.Evaluate(nullptr);

    // The item is begun in both passes, as the single recorded option value shows, but its
    // function runs only when the server names the folder that holds the script.
    EXPECT_EQ(Ran(), c.ran);
    // Requests served while the walk ran read the option's folder, as after it.
    EXPECT_EQ(evaluator.scripts_option, std::vector<std::string>{kScripts});
    EXPECT_EQ(Manager().GetStringOption(option_names::kScriptsDirectory), kScripts);
  }
}

TEST_F(SettingsTreeEvaluatorTest, CancellingStopsBeforeTheNextItem) {
  WriteScript(kScripts, mail_, Printing({"StoreA", "StoreB"}));
  Add("", "A", SettingsObject::Selected, "StoreA");
  Add("", "B", SettingsObject::Selected, "StoreB");

  RecordingEvaluator evaluator(State(), tree_, nullptr);
  evaluator.SetScriptsFolder(kScripts);
  evaluator.cancel_after = "A";
  // The status is null here, so the cancellation works through the one the walk passes to
  // ProcessNode. A has already run by then, and B is never started.
  evaluator.Evaluate(nullptr);

  EXPECT_EQ(Ran(), std::vector<std::string>{"StoreA"});
}

}  // namespace
