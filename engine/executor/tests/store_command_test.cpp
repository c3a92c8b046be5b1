// The store commands run by a store function of a real script on a sample machine, each event
// handed to the executor's storer of its kind and reported with the engine's text of its outcome.
#include "engine/executor/store_command.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/executor/executor_command.h"
#include "engine/executor/executor_event_handler.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/executor/tests/storing_machine_test.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "engine/storage/value_path.h"
#include "engine/testing/memory_storage.h"
#include "shared/paths/file_path.h"

namespace {

using registry_testing::FillApp;
using registry_testing::kAppValueCount;

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";

// The order of the calls matters to the tests: the log is compared line by line in this order, and
// the mapped stores of Sub come after StoreSubKeys has stored it unmapped. Two calls are meant to
// fail, the one for Nope and the one for C:\NotAKey.
constexpr char kStoreScript[] =
    "StoreFunction StoreAll() {\n"
    "  key = \"HKLM\\Software\\Vendor\\App\";\n"
    "  StoreKey(key);\n"
    "  StoreValue(key, \"Text\");\n"
    "  StoreMappedValue(key, \"C:\\Tools\\a.exe\", \";\");\n"
    "  StoreSubKeys(key);\n"
    "  StoreValue(key, \"Nope\");\n"
    "  StoreMappedKey(key + \"\\Sub\", \";\");\n"
    "  StoreMappedSubKeys(key + \"\\Sub\", \";\");\n"
    "  StoreKey(\"C:\\NotAKey\");\n"
    "}\n";

class StoreCommandTest : public StoringMachineTest {
 protected:
  // Runs the store function with the executor's sink advised, executing or only counting.
  void RunStore(bool execute,
                const char* script = kStoreScript,
                const char* function = "StoreAll") {
    // The path is relative to the root of C:, and CreateScript then names the script without its
    // extension.
    WriteFile("Scripts\\Store.script", script);
    ASSERT_NO_FATAL_FAILURE(CreateScript("Store", script_));
    win::ComPtr<kyvscript::IScriptEvaluator> evaluator;
    ASSERT_EQ(script_->QueryInterface(kyvscript::IScriptEvaluator::kIid,
                                      evaluator.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    // The handler is declared before the advise scope, so it is destroyed after it and the
    // script's sink is withdrawn while the handler still exists.
    ExecutorEventHandler handler(&executor_);
    // With execute false the commands raised by the script add to the range of status_ and store
    // nothing.
    CommandCountingScope scope(status_, execute, executor_.GetStorage());
    EventSinkAdviseScope advise(handler, script_.Get());
    ASSERT_TRUE(advise.IsAdvised());
    win::UniqueBstr name(win::AnsiToBstr(function));
    // S_OK speaks for the run of the function, not for its stores: kStoreScript gets it although
    // two of its stores fail.
    EXPECT_EQ(evaluator->Store(name.Get()), win::S_OK);
  }

  // The flags of the key's value entry of that name (empty: the unnamed value); 0 without one.
  std::uint32_t FlagsOf(const std::string& key, const std::string& value) {
    KYVConstIteratorPtr entry =
        executor_.GetStorage()->GetValueCatalog()->Find(ValuePath(key), 0, true, false);
    if (!entry || !entry->IsValid())
      return 0;
    // The values are children of the key's entry. The kValue test keeps a child of another kind
    // with the same name from being taken for the value.
    for (KYVConstIteratorPtr child = entry->GetChildren(); child->IsValid(); child->Next()) {
      // The mask keeps the low 20 bits, so flags above them do not take part in the comparisons of
      // the tests.
      if (child->Get().HasFlags(KYV::kValue) && child->Get().GetName() == value)
        return child->Get().GetFlags() & 0xFFFFF;
    }
    return 0;
  }
  // The lines of the store commands' outcomes in the debug log.
  std::vector<std::pair<std::string, int>> StoreLines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& entry : debug_log_.entries()) {
      // rfind with position 0 can match at the start of the line alone, so this is a prefix test.
      // Lines of other origin are dropped and the order of the rest is kept.
      if (entry.first.rfind("Stored ", 0) == 0 || entry.first.rfind("Could not store ", 0) == 0)
        lines.push_back(entry);
    }
    return lines;
  }

  // The message of a command run on its own, with its outcome.
  template <class Command, class... Arguments>
  std::pair<bool, std::string> Run(Arguments... arguments) {
    // The scope is set to execute and must be open before Execute runs. The arguments are deduced
    // by value, which is why callers wrap literals in std::string to give the command the type it
    // takes.
    CommandCountingScope scope(status_, true, executor_.GetStorage());
    Command command(&executor_, arguments...);
    // Execute comes before GetMessage because the text depends on the outcome: "Stored ..." or
    // "Could not store ...".
    const bool outcome = command.Execute();
    return {outcome, command.GetMessage()};
  }
};

// A failed store does not end the function, so eight calls leave eight lines. The value total
// comes to 2 * kAppValueCount + 7: a value taken by two stores counts twice, and the two failed
// stores add nothing.
TEST_F(StoreCommandTest, AStoreFunctionFillsTheCatalogAndReportsEachOutcome) {
  FillApp();
  RunStore(true);
  const std::string sub = std::string(kApp) + "\\Sub";
  // The number beside each text is 1 for a store that succeeded and 0 for one that failed. The
  // doubled and trailing blanks belong to the messages.
  EXPECT_EQ(StoreLines(),
            (std::vector<std::pair<std::string, int>>{
                {"Stored key: \"" + std::string(kApp) + "\"", 1},
                {"Stored value: \"" + std::string(kApp) + ",  Text\" ", 1},
                {"Stored mapped value: \"" + std::string(kApp) + ", C:\\Tools\\a.exe\"", 1},
                {"Stored subkey: \"" + std::string(kApp) + "\"", 1},
                {"Could not store value: \"" + std::string(kApp) + ",  Nope\" ", 0},
                {"Stored mapped key: '" + sub + "'", 1},
                {"Stored mapped subkey: '" + sub + "'", 1},
                {"Could not store key: \"C:\\NotAKey\"", 0},
            }));
  EXPECT_EQ(FlagsOf(kApp, "Text"), KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  // StoreSubKeys goes over the same key after the mapped store, so this also checks that a later
  // plain store leaves the mapped flag in place.
  EXPECT_EQ(FlagsOf(kApp, "C:\\Tools\\a.exe"),
            KYV::kValue | ValueKYV::kMapped | KYV::kPresent | KYV::kDataWritten);
  // The mapped subtree store came last.
  EXPECT_EQ(FlagsOf(sub, "Kept"),
            KYV::kValue | ValueKYV::kMapped | KYV::kPresent | KYV::kDataWritten);
  // Every store counts its values: the key's, Text, the mapped value, the subtree's (the key's,
  // Kept and Leaf), Sub's Kept with the mapped key and Kept and Leaf with its mapped subtree.
  EXPECT_EQ(executor_.GetStorage()->GetSummary().registry_values,
            kAppValueCount + 1u + 1u + (kAppValueCount + 2u) + 1u + 2u);
}

// Counting does not look at the machine: the store of the missing value Nope is a step like the
// others, which gives 8 - 1 = 7. The log stays empty because no command reports an outcome.
TEST_F(StoreCommandTest, ACountingPassStoresNothing) {
  FillApp();
  RunStore(false);
  // FlagsOf gives 0 when the catalog has no entry for the key or no value of that name.
  EXPECT_EQ(FlagsOf(kApp, "Text"), 0u);
  EXPECT_TRUE(static_cast<MemoryStorage*>(executor_.GetStorage())->GetData().empty());
  EXPECT_TRUE(debug_log_.lines().empty());
  // Eight store events; the one on a path of no value kind is disabled and counts no step.
  EXPECT_EQ(status_->GetMaxRange(), 7);
}

TEST_F(StoreCommandTest, PathsOfOtherKindsAndSkippedCommands) {
  FillApp();
  // Gives Sub an unnamed value, so that the store with an empty name below has something to find.
  registry_testing::SetString(std::string(kApp) + "\\Sub", "", "default");
  using Outcome = std::pair<bool, std::string>;
  EXPECT_EQ(Run<StoreValueCommand>(std::string(kApp) + "\\Sub", std::string()),
            Outcome(true, "Stored value: \"" + std::string(kApp) + "\\Sub,  \" "));
  EXPECT_EQ(FlagsOf(std::string(kApp) + "\\Sub", ""),
            KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  // This test writes no app.ini, and the failure is reported with the path exactly as it was
  // given.
  EXPECT_EQ(Run<StoreValueCommand>(std::string("C:\\app.ini\\[Main]"), std::string()),
            Outcome(false, "Could not store value: \"C:\\app.ini\\[Main],  \" "));
  EXPECT_EQ(Run<StoreMappedValueCommand>(std::string("HKEY_ENVIRONMENT_COMMON"), std::string(),
                                         std::string(";")),
            Outcome(false, "Could not store mapped value: \"HKEY_ENVIRONMENT_COMMON, \""));
  // On a folder the plain subtree command fails with an empty message, while its mapped
  // counterpart below fails with a text.
  EXPECT_EQ(Run<StoreSubkeysCommand>(std::string("C:\\Folder")), Outcome(false, ""));
  EXPECT_EQ(Run<StoreMappedSubkeysCommand>(std::string("C:\\Folder"), std::string(";")),
            Outcome(false, "Could not store mapped subkey: 'C:\\Folder'"));
  // A subtree store of a missing key counts as a success, unlike the store of a missing value,
  // which fails.
  EXPECT_EQ(Run<StoreSubkeysCommand>(std::string("HKLM\\Software\\Nope")),
            Outcome(true, "Stored subkey: \"HKLM\\Software\\Nope\""));
}

TEST_F(StoreCommandTest, IniAndEnvironmentPathsGoToTheirStorers) {
  // Two sections are needed: Main is stored by name, while Other is reached through the store of
  // the whole file.
  WriteFile("app.ini", "[Main]\nk=v\n[Other]\nz=1\n");
  registry_testing::SetString("HKEY_CURRENT_USER\\Environment", "EDITOR", "notepad");
  using Outcome = std::pair<bool, std::string>;
  EXPECT_EQ(Run<StoreValueCommand>(std::string("C:\\app.ini\\Main"), std::string("k")),
            Outcome(true, "Stored value: \"C:\\app.ini\\Main,  k\" "));
  EXPECT_EQ(Run<StoreValueCommand>(std::string("C:\\app.ini\\Main"), std::string("nope")),
            Outcome(false, "Could not store value: \"C:\\app.ini\\Main,  nope\" "));
  // For an INI file the sections stand in for subkeys. Nothing else in this test stores z of
  // Other, so its flags below prove that this command did.
  EXPECT_EQ(Run<StoreSubkeysCommand>(std::string("C:\\app.ini")),
            Outcome(true, "Stored subkey: \"C:\\app.ini\""));
  // The variable is stored under the short name HKEU but looked up below under
  // HKEY_CURRENT_USER\Environment, the key it was written to.
  EXPECT_EQ(Run<StoreKeyCommand>(std::string("HKEU")), Outcome(true, "Stored key: \"HKEU\""));
  EXPECT_EQ(FlagsOf("C:\\app.ini\\Main", "k"), KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(FlagsOf("C:\\app.ini\\Other", "z"), KYV::kValue | KYV::kPresent | KYV::kDataWritten);
  EXPECT_EQ(FlagsOf("HKEY_CURRENT_USER\\Environment", "EDITOR"),
            KYV::kValue | KYV::kPresent | KYV::kDataWritten);
}

TEST_F(StoreCommandTest, FilesAndFoldersGoToTheFileStorer) {
  WriteFile("Data\\a.txt", "a");
  WriteFile("Data\\Inner\\b.txt", "b");
  using Outcome = std::pair<bool, std::string>;
  EXPECT_EQ(Run<StoreFileCommand>(std::string("C:\\Data\\a.txt")),
            Outcome(true, "Stored file: \"C:\\Data\\a.txt\" "));
  // An empty path is a reported failure, with nothing between the quotes, and not an exception.
  EXPECT_EQ(Run<StoreFileCommand>(std::string()), Outcome(false, "Could not store file: \"\" "));
  // A lone backslash names no folder that can be stored.
  EXPECT_EQ(Run<StoreDirectoryCommand>(std::string("\\"), true),
            Outcome(false, "Could not store directory: '\\'"));
  // No command names b.txt, so finding it below shows that this store went down into Inner.
  EXPECT_EQ(Run<StoreDirectoryCommand>(std::string("C:\\Data"), true),
            Outcome(true, "Stored directory: 'C:\\Data'"));
  EXPECT_TRUE(executor_.GetStorage()
                  ->GetFileCatalog()
                  ->Find(FilePath("C:\\Data\\Inner\\b.txt"), 1, false, false)
                  ->IsValid());
}

// A script's StoreDirectory takes the folder with every file and folder below it.
TEST_F(StoreCommandTest, AScriptStoresAFolderWithEverythingBelowIt) {
  WriteFile("Data\\a.txt", "a");
  WriteFile("Data\\Inner\\b.txt", "b");
  WriteFile("Data\\Inner\\Deeper\\c.txt", "c");
  // The last argument must match the name of the function declared in the script text.
  RunStore(true,
           "StoreFunction StoreData() {\n"
           "  StoreDirectory(\"C:\\Data\");\n"
           "}\n",
           "StoreData");
  EXPECT_EQ(StoreLines(),
            (std::vector<std::pair<std::string, int>>{{"Stored directory: 'C:\\Data'", 1}}));
  for (const char* path :
       {"C:\\Data\\a.txt", "C:\\Data\\Inner\\b.txt", "C:\\Data\\Inner\\Deeper\\c.txt"}) {
    KYVConstIteratorPtr entry =
        executor_.GetStorage()->GetFileCatalog()->Find(FilePath(path), 1, false, false);
    // The iterator is tested for null and for validity before Get is used on it; the path in the
    // message tells which of the three files is absent.
    ASSERT_TRUE(entry && entry->IsValid()) << path;
    EXPECT_TRUE(entry->Get().HasFlags(KYV::kDataWritten)) << path;
  }
  EXPECT_EQ(executor_.GetStorage()->GetSummary().files, 3u);
  // The stored folder counts itself: Data, Inner and Deeper make three.
  EXPECT_EQ(executor_.GetStorage()->GetSummary().folders, 3u);
}

}  // namespace
