// The apply commands on a sample machine: registry values, INI keys, environment variables and
// files captured into a memory storage, changed or removed, then applied back by the commands,
// whose texts say what they did.
#include "engine/executor/apply_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/executor/environment_storer.h"
#include "engine/executor/ini_storer.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/files/file_storer.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "servers/options/tests/options_machine.h"
#include "shared/paths/ini_value.h"
#include "shared/ui/resource_helpers.h"

namespace {

using registry_testing::DeleteValue;
using registry_testing::FillApp;
using registry_testing::ReadString;
using registry_testing::SetString;

constexpr char kApp[] = "HKLM\\Software\\Vendor\\App";
// The file path is followed by the section name, so an INI section reaches the commands through
// the same argument as a registry key.
constexpr char kIni[] = "C:\\app.ini\\One";
// Commands name the user's environment as HKEU; the tests delete and read its variables directly
// under this registry key.
constexpr char kUserKey[] = "HKEY_CURRENT_USER\\Environment";

class ApplyCommandTest : public registry_testing::RegistryMachineTest {
 protected:
  // Captures one sample of each kind while the executor still counts as the source, then takes the
  // samples away. The stores have to come before the removals, or there would be nothing to
  // capture.
  void SetUp() override {
    RegistryMachineTest::SetUp();
    FillApp();
    options_testing::WriteHostFile(dir_ / "drive_c" / "app.ini", "[One]\na=1\n");
    options_testing::WriteHostFile(dir_ / "drive_c" / "data" / "f.txt", "file");
    SetString(kUserKey, "EDITOR", "notepad");
    ASSERT_TRUE(Storer().StoreSubkeys(status_, RegistryPath(kApp), false, ""));
    ASSERT_TRUE(executor_.GetIniStorer()->Store(status_, IniPath("C:\\app.ini"), "", false, ""));
    ASSERT_TRUE(executor_.GetEnvironmentStorer()->Store(status_, EnvironmentPath("HKEU"), "EDITOR",
                                                        false, ""));
    ASSERT_TRUE(executor_.GetFileStorer()->Store(status_, "C:\\data\\f.txt", FileStorer::kFileKind,
                                                 false, false, false));
    ASSERT_TRUE(Memory().Reopen());
    // From here on the executor stands for the destination machine, the side on which the tests
    // run the apply commands.
    executor_.SetFlag(ExecutorThread::kSourceSide, false);
    executor_.SetFlag(ExecutorThread::kDestinationSide, true);
    // With the captured samples gone, finding one again in a test shows that a command wrote it
    // from the storage.
    ASSERT_TRUE(DeleteValue(kApp, "Text"));
    std::filesystem::remove(dir_ / "drive_c" / "app.ini");
    std::filesystem::remove(dir_ / "drive_c" / "data" / "f.txt");
    ASSERT_TRUE(DeleteValue(kUserKey, "EDITOR"));
  }

  // Builds the expected message from the same string resource by id, so a comparison checks which
  // text was chosen and what was filled in, not its wording. Arguments left out are formatted as
  // empty strings.
  std::string Text(win::UINT id,
                   const std::string& first,
                   const std::string& second = "",
                   const std::string& third = "",
                   const std::string& fourth = "") {
    return FormatString(LoadEngineString(id).c_str(), first.c_str(), second.c_str(), third.c_str(),
                        fourth.c_str());
  }
  // Takes a path relative to the host folder that stands for drive C, with forward slashes.
  bool FileExists(const std::string& below_c) {
    return std::filesystem::exists(dir_ / "drive_c" / below_c);
  }
};

// The rows run in table order on one machine with no reset between them, so what one row writes is
// still there for the next. A new row must not rely on a value being absent that an earlier row
// applied.
TEST_F(ApplyCommandTest, EachCommandReportsItsTextByMoveAndOutcome) {
  struct Case {
    // Creates the command when its row is reached. The executor comes in as an argument, so the
    // lambdas need no captures.
    std::function<std::unique_ptr<ApplyCommand>(ExecutorThread*)> make;
    bool outcome;
    std::string message;
  } cases[] = {
      {[](ExecutorThread* e) { return std::make_unique<ApplyKeyCommand>(e, kApp, ""); }, true,
       Text(9672, kApp)},
      {[](ExecutorThread* e) { return std::make_unique<ApplyKeyCommand>(e, "HKLM\\Nope", ""); },
       false, Text(9674, "HKLM\\Nope")},
      {[](ExecutorThread* e) { return std::make_unique<ApplyKeyCommand>(e, "", ""); }, false,
       Text(9674, "")},
      {[](ExecutorThread* e) {
         // A destination key changes the text as well as the target: success gives 9671 instead of
         // 9672, and failure gives 9673 instead of 9674.
         return std::make_unique<ApplyKeyCommand>(e, kApp, "HKLM\\Software\\Moved");
       },
       true, Text(9671, kApp, "HKLM\\Software\\Moved")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyKeyCommand>(e, "HKLM\\Nope", "HKLM\\Software\\Moved");
       },
       false, Text(9673, "HKLM\\Nope", "HKLM\\Software\\Moved")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedKeyCommand>(e, kApp, "", false, ";");
       },
       true, Text(9700, kApp)},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedKeyCommand>(e, "HKLM\\Nope", "", false, ";");
       },
       false, Text(9701, "HKLM\\Nope")},
      // A new value name alone is no move.
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyValueCommand>(e, kApp, "Text", "", "Renamed");
       },
       true, Text(9678, kApp, "Text", "", "Renamed")},
      {[](ExecutorThread* e) {
         // A missing new name leaves the end of the message empty, so the expected text needs just
         // the key and the value name.
         return std::make_unique<ApplyValueCommand>(e, kApp, "Missing", "", std::nullopt);
       },
       false, Text(9680, kApp, "Missing")},
      {[](ExecutorThread* e) {
         // Key and name both change here; the value is read back as Copy under the other key after
         // the loop.
         return std::make_unique<ApplyValueCommand>(e, kApp, "Text", "HKLM\\Software\\Other",
                                                    "Copy");
       },
       true, Text(9677, kApp, "Text", "HKLM\\Software\\Other", "Copy")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyValueCommand>(e, kApp, "Missing", "HKLM\\Software\\Other",
                                                    std::nullopt);
       },
       false, Text(9679, kApp, "Missing", "HKLM\\Software\\Other", "")},
      {[](ExecutorThread* e) {
         // The mapped value command has four texts of its own: 9683 and 9685 for success and
         // failure in place, 9682 and 9684 with a destination key.
         return std::make_unique<ApplyMappedValueCommand>(e, kApp, "Text", "", std::nullopt, ";",
                                                          false);
       },
       true, Text(9683, kApp, "Text")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedValueCommand>(e, kApp, "Text", "HKLM\\Software\\M",
                                                          std::nullopt, ";", false);
       },
       true, Text(9682, kApp, "Text", "HKLM\\Software\\M", "")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedValueCommand>(e, kApp, "Missing", "HKLM\\Software\\M",
                                                          std::nullopt, ";", false);
       },
       false, Text(9684, kApp, "Missing", "HKLM\\Software\\M", "")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedValueCommand>(e, kApp, "Missing", "", std::nullopt, ";",
                                                          false);
       },
       false, Text(9685, kApp, "Missing")},
      {[](ExecutorThread* e) { return std::make_unique<ApplySubkeysCommand>(e, kApp, ""); }, true,
       Text(9688, kApp)},
      {[](ExecutorThread* e) {
         // The whole tree goes below the new key, which the Leaf value two levels down confirms
         // after the loop.
         return std::make_unique<ApplySubkeysCommand>(e, kApp, "HKLM\\Software\\Tree");
       },
       true, Text(9687, kApp, "HKLM\\Software\\Tree")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplySubkeysCommand>(e, "HKLM\\Nope", "HKLM\\Software\\Tree");
       },
       false, Text(9689, "HKLM\\Nope", "HKLM\\Software\\Tree")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedSubkeysCommand>(e, kApp, "", true, ";");
       },
       true, Text(9698, kApp)},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyMappedSubkeysCommand>(e, "HKLM\\Nope", "", true, ";");
       },
       false, Text(9699, "HKLM\\Nope")},
      // Environment roots have no subkeys.
      {[](ExecutorThread* e) { return std::make_unique<ApplySubkeysCommand>(e, "HKEU", ""); },
       false, Text(9690, "HKEU")},
      {[](ExecutorThread* e) {
         return std::make_unique<ApplyFileCommand>(e, "C:\\data\\f.txt", "", 2);
       },
       true, Text(9692, "C:\\data\\f.txt")},
      {[](ExecutorThread* e) {
         // A wildcard in the destination makes the command fail although the source file is
         // stored. The message names the source alone.
         return std::make_unique<ApplyFileCommand>(e, "C:\\data\\f.txt", "C:\\x\\*.txt", 2);
       },
       false, Text(9693, "C:\\data\\f.txt")},
      {[](ExecutorThread* e) {
         // The text for a folder carries just the source, even when the folder is applied
         // somewhere else.
         return std::make_unique<ApplyDirectoryCommand>(e, "C:\\data", "C:\\copy", 2);
       },
       true, Text(9695, "C:\\data")},
      {[](ExecutorThread* e) { return std::make_unique<ApplyDirectoryCommand>(e, "\\", "", 2); },
       false, Text(9696, "\\")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ApplyCommand> command = c.make(&executor_);
    // Execute comes before GetMessage because the outcome decides the text. The expected message
    // is streamed into the failure output to tell which row broke.
    EXPECT_EQ(command->Execute(), c.outcome) << c.message;
    EXPECT_EQ(command->GetMessage(), c.message);
  }
  // The effects are checked once the table is done: the renamed value, the value copied to another
  // key, the moved tree, the file applied in place and the folder's copy.
  EXPECT_EQ(ReadString(kApp, "Renamed"), "text");
  EXPECT_EQ(ReadString("HKLM\\Software\\Other", "Copy"), "text");
  EXPECT_EQ(ReadString("HKLM\\Software\\Tree\\Sub\\Deeper", "Leaf"), "leaf");
  EXPECT_TRUE(FileExists("data/f.txt"));
  EXPECT_TRUE(FileExists("copy/f.txt"));
}

TEST_F(ApplyCommandTest, IniAndEnvironmentNamesDecideWhetherAStorerIsAsked) {
  // An INI value without a name would be the whole section: nothing is applied.
  EXPECT_FALSE(ApplyValueCommand(&executor_, kIni, "", "", std::nullopt).Execute());
  // The refused command must not even have created the file that SetUp removed.
  EXPECT_FALSE(FileExists("app.ini"));
  // With a value name the section is applied, and the file comes into being again with a=1.
  EXPECT_TRUE(ApplyValueCommand(&executor_, kIni, "a", "", std::nullopt).Execute());
  EXPECT_EQ(IniValue(FilePath("C:\\app.ini"), "One", "a").GetString(), "1");

  // A mapped environment value needs its name; an unmapped one applies the whole root.
  EXPECT_FALSE(
      ApplyMappedValueCommand(&executor_, "HKEU", "", "", std::nullopt, ";", false).Execute());
  EXPECT_EQ(ReadString(kUserKey, "EDITOR"), "<missing>");
  // The empty name stands for the whole root here, and EDITOR, the one variable captured, comes
  // back with it.
  EXPECT_TRUE(ApplyValueCommand(&executor_, "HKEU", "", "", std::nullopt).Execute());
  EXPECT_EQ(ReadString(kUserKey, "EDITOR"), "notepad");

  // An unmapped key move into no environment root is refused.
  ASSERT_TRUE(DeleteValue(kUserKey, "EDITOR"));
  // HKLM\Software is an ordinary key, so the move out of HKEU fails; HKEC in the next line is an
  // environment root and is accepted.
  EXPECT_FALSE(ApplyKeyCommand(&executor_, "HKEU", "HKLM\\Software").Execute());
  EXPECT_TRUE(ApplyKeyCommand(&executor_, "HKEU", "HKEC").Execute());
  // HKEC leads to the machine's environment key, so the variable captured for the user now appears
  // there.
  EXPECT_EQ(ReadString("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                       "EDITOR"),
            "notepad");
}

TEST_F(ApplyCommandTest, ACountingPassReportsSuccessAndAppliesNothing) {
  StatusPtr counted(new Status(0, 100));
  {
    // The commands must execute while this scope is alive; its end closes the counting pass before
    // the machine is checked.
    CommandCountingScope scope(counted, false, &StorageOf());
    ApplyValueCommand command(&executor_, kApp, "Text", "", std::nullopt);
    EXPECT_TRUE(command.Execute());
    // The message is the success text of a real apply, so neither it nor the result of Execute
    // tells that nothing was written.
    EXPECT_EQ(command.GetMessage(), Text(9678, kApp, "Text"));
    ApplyFileCommand file(&executor_, "C:\\data\\f.txt", "", 2);
    EXPECT_TRUE(file.Execute());
  }
  // The value and the file are still as SetUp left them, removed.
  EXPECT_EQ(ReadString(kApp, "Text"), "<missing>");
  EXPECT_FALSE(FileExists("data/f.txt"));
}

TEST_F(ApplyCommandTest, AFileTheStorerLeavesOutIsNotApplied) {
  {
    KYVConstIteratorPtr entry =
        StorageOf().GetFileCatalog()->Find(FilePath("C:\\data\\f.txt"), 1, false, false);
    // Without a valid entry there would be nothing to set the flag on, and the test could not go
    // on.
    ASSERT_TRUE(entry && entry->IsValid());
    // Marks the stored entry itself as excluded. The file's data stays in the storage, so the flag
    // is the one difference from the row in the table where the same command succeeds.
    entry->GetChangeIterator()->Get().SetFlags(KYV::kExcluded, true);
  }
  ApplyFileCommand command(&executor_, "C:\\data\\f.txt", "", 2);
  EXPECT_FALSE(command.Execute());
  EXPECT_EQ(command.GetMessage(), Text(9693, "C:\\data\\f.txt"));
  EXPECT_FALSE(FileExists("data/f.txt"));
}

}  // namespace
