// The shell's stop and restart around an apply, on a sample machine whose "explorer.exe" and
// "regedit.exe" are our stand-ins: the shell ends, the Run and RunOnce keys and the Startup
// items are set aside during the restart and come back unchanged, the restart check sees the
// shell reach its Startup items, a key whose export does not read back is never deleted, and
// what a restart that never ended set aside is put back at the next start.
#include "engine/accounts/explorer_shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/executor/tests/registry_machine_test.h"
#include "engine/request/options_manager.h"
#include "engine/storage/undo_processes.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"
#include "platform/win/thread.h"
#include "shared/files/running_process.h"
#include "shared/files/shell_access.h"
#include "shared/files/shortcut_file.h"
#include "shared/paths/file_path.h"
#include "shared/paths/folder_iterator.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

using registry_testing::SetString;
using registry_testing::SetValue;

// The registry helpers take the short hive names; the regedit command line and the event log lines
// further down spell the same hives out, as HKEY_CURRENT_USER.
constexpr char kUserRun[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kUserRunOnce[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kMachineRun[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kMarkerProgram[] = "C:\\Tools\\mark.exe";

// Name, type and data of each value of a key, in the registry's order.
using Values = std::vector<std::pair<std::string, std::string>>;
// A key that cannot be opened gives an empty list, so a missing key and a key without values
// compare equal. The type goes in front of the data, which makes a value that comes back with
// another type a difference: the DWORD 7 reads as "4:" followed by the bytes 07 00 00 00.
Values ValuesOf(const std::string& key) {
  Values values;
  RegistryKey opened(key);
  if (!opened.Open(win::KEY_READ))
    return values;
  for (RegistryKey::ValueIterator value = opened.BeginValues(); value.IsValid(); ++value) {
    // The size is passed along because registry data may hold zero bytes, at which a plain C
    // string would end.
    const std::string data(reinterpret_cast<const char*>(value->GetData()), value->GetSize());
    values.emplace_back(value.GetCurrentName(), std::to_string(value->GetType()) + ":" + data);
  }
  return values;
}

// Gives each test a machine with a mapped shell and regedit, empty Startup folders and a captured
// event log. The shell process, the restart wait and the event log target live outside the fixture
// object, so TearDown has to undo them.
class ExplorerShutdownTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    ASSERT_TRUE(
        options_testing::RegisterServer("Z:" VRNL_BINARY_DIR "/bin/Components/VrnlShell.dll"));
    ASSERT_TRUE(win::SetProgramMapping("C:\\WINDOWS\\explorer.exe",
                                       VRNL_BINARY_DIR "/bin/standin_explorer"));
    ASSERT_TRUE(
        win::SetProgramMapping("C:\\WINDOWS\\regedit.exe", VRNL_BINARY_DIR "/bin/standin_regedit"));
    // A Startup item that leaves a mark when it runs.
    marker_ = dir_ / "marker";
    // The script appends a line at each run, so the mere existence of the marker file proves that
    // some Startup item was started.
    const std::filesystem::path mark = dir_ / "mark.sh";
    options_testing::WriteHostFile(mark, "#!/bin/sh\necho ran >>'" + marker_.string() + "'\n");
    // Without the execute permission the host could not start the script as a program, and a
    // missing marker would prove nothing.
    std::filesystem::permissions(mark, std::filesystem::perms::owner_all);
    ASSERT_TRUE(win::SetProgramMapping(kMarkerProgram, mark.string()));
    user_startup_ = FilePath::GetStartupFolder(false);
    common_startup_ = FilePath::GetStartupFolder(true);
    ASSERT_FALSE(user_startup_.IsEmpty());
    // Tests put items into these folders and list them, so the folders have to exist first.
    ASSERT_TRUE(user_startup_.CreateDirectory());
    ASSERT_TRUE(common_startup_.CreateDirectory());
    ASSERT_TRUE(FilePath::GetTempDirectory().CreateDirectory());
    // The log keeps a pointer to a member of this fixture; TearDown detaches it before the fixture
    // is destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &events_);
    ExplorerShutdown::SetRestartWait(30000, 20);
  }
  void TearDown() override {
    // The shell goes first, while the machine it runs on still exists.
    EndShell();
    // The wait is a static setting and some tests set it to zero, so it is set again here whatever
    // the test left behind.
    ExplorerShutdown::SetRestartWait(60000, 50);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, nullptr);
    EngineMachineTest::TearDown();
  }

  static bool ShellRuns() {
    // A new object is made for each question, so the answer does not rest on a process found
    // earlier.
    RunningProcess shell("explorer.exe");
    return shell.IsFound() && shell.IsRunning();
  }
  // Several shells can run at once, so each round looks one up by name and closes it, and the loop
  // ends when none is found. After ten rounds it stops without reporting a failure.
  static void EndShell() {
    for (int attempt = 0; attempt < 10; ++attempt) {
      RunningProcess shell("explorer.exe");
      if (!shell.IsFound() || !shell.IsRunning())
        return;
      shell.Close(RunningProcess::kContinueOnRefusal);
    }
  }
  // Starts a shell and waits until it has run its Startup items and made its window.
  static void StartShell() {
    // CreateProcess may write into the command line, so it gets a modifiable buffer and not a
    // literal.
    std::string command = "C:\\WINDOWS\\explorer.exe";
    win::STARTUPINFO startup{};
    startup.cb = sizeof startup;
    win::PROCESS_INFORMATION started{};
    ASSERT_TRUE(win::CreateProcess(nullptr, command.data(), nullptr, nullptr, win::FALSE, 0,
                                   nullptr, nullptr, &startup, &started));
    // Closing the handles does not end the process; the loop below finds it by its id.
    win::CloseHandle(started.hThread);
    win::CloseHandle(started.hProcess);
    // Up to 500 looks with 10 ms between them, so a shell gets about five seconds to make its
    // window.
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (!RunningProcess(started.dwProcessId).GetWindows().empty())
        return;
      win::Sleep(10);
    }
    // A fatal failure only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    FAIL() << "the shell made no window";
  }
  // A shortcut to the marking program in `folder`.
  static void AddMarkingItem(const FilePath& folder, const std::string& name) {
    ShortcutFile shortcut(FilePath(folder, name), false);
    ASSERT_TRUE(shortcut.Open());
    ASSERT_TRUE(shortcut.SetTargetPath(kMarkerProgram));
    ASSERT_TRUE(shortcut.Save());
  }
  // Names come in the iterator's order, which the comparisons against lists of several names rely
  // on.
  std::vector<std::string> Entries(const FilePath& folder) {
    std::vector<std::string> names;
    for (FolderIterator entry(folder); entry.IsValid(); ++entry)
      names.push_back(entry->GetFileName());
    return names;
  }
  std::vector<std::string> TemporaryFiles() { return Entries(FilePath::GetTempDirectory()); }
  // Returns the names and not a count, so a failed comparison with "" shows which record was left
  // behind. A missing key also gives "".
  static std::string UtilityValueNames() {
    std::string names;
    for (const auto& [name, data] : ValuesOf(OptionsManager::GetKeyPath(0)))
      names += name + ";";
    return names;
  }

  // Lines written to the event log during the test; an empty list means that nothing was reported.
  RecordingLog events_;
  // A host path, not a Windows one, since the host's shell script writes to it.
  std::filesystem::path marker_;
  FilePath user_startup_;
  FilePath common_startup_;
};

TEST_F(ExplorerShutdownTest, TheRestartCheckScriptSetsTheEnginesUtilityValue) {
  const std::string script = ExplorerShutdown::MakeRestartCheckScript();
  EXPECT_EQ(script,
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Talvora Systems\\KYV Engine\\4.0\\Utility]\r\n"
            "\"Explorer restarted?\"=dword:00000001\r\n\r\n");
  // 12 characters for the header and its blank line, 69 for the key line and 40 for the value line
  // with the blank line after it.
  EXPECT_EQ(script.size(), 121u);
}

// The state is recorded before the shutdown object exists and compared after it is gone, so the
// checks cover the whole cycle: the constructor ends the shells, the destructor starts one and
// puts everything back.
TEST_F(ExplorerShutdownTest, TheShellRestartsWithoutItsStartUpProgramsAndGetsThemBack) {
  // Two shells, each ended in turn.
  ASSERT_NO_FATAL_FAILURE(StartShell());
  ASSERT_NO_FATAL_FAILURE(StartShell());
  SetString(kUserRun, "Editor", "C:\\Program Files\\Editor\\editor.exe /tray");
  // A value that is not a string, to show that types survive the export and import too.
  SetValue(kUserRun, RegistryValue(win::DWORD{7}, "Odd"));
  SetString(kUserRunOnce, "Finish", "C:\\Tools\\finish.exe");
  SetString(kMachineRun, "Agent", "C:\\Tools\\agent.exe");
  const Values user_run = ValuesOf(kUserRun);
  const Values user_run_once = ValuesOf(kUserRunOnce);
  const Values machine_run = ValuesOf(kMachineRun);
  // Added only after both shells have run their Startup items; an earlier item would have left the
  // marker before the restart under test began.
  ASSERT_NO_FATAL_FAILURE(AddMarkingItem(user_startup_, "Mark.lnk"));
  options_testing::WriteHostFile(dir_ / "drive_c" / "note.txt", "note");
  // The file is written through the host path of drive C and then moved by its Windows path,
  // because the common Startup folder is known only as a Windows path.
  ASSERT_TRUE(
      win::MoveFile("C:\\note.txt", FilePath(common_startup_, "note.txt").GetString().c_str()));
  // A folder of the user's that has the first name a Startup folder would be set aside under.
  const FilePath users_folder(user_startup_.GetString() + "#2");
  // With "Startup#2" taken, the folder set aside needs another name. Reusing this one would mix
  // the user's Own.lnk with the moved items, which the listings below would show.
  ASSERT_TRUE(users_folder.CreateDirectory());
  ASSERT_NO_FATAL_FAILURE(AddMarkingItem(users_folder, "Own.lnk"));
  const std::vector<std::string> temporary_before = TemporaryFiles();
  {
    // The inner block ends the object's life before the checks that follow; within it no shell may
    // run, although two were started.
    ExplorerShutdown shutdown;
    EXPECT_FALSE(ShellRuns());
  }
  EXPECT_TRUE(ShellRuns());
  EXPECT_EQ(ValuesOf(kUserRun), user_run);
  EXPECT_EQ(ValuesOf(kUserRunOnce), user_run_once);
  EXPECT_EQ(ValuesOf(kMachineRun), machine_run);
  EXPECT_EQ(Entries(user_startup_), std::vector<std::string>{"Mark.lnk"});
  EXPECT_EQ(Entries(common_startup_), std::vector<std::string>{"note.txt"});
  // The folders that held them, the exports and the check are gone; the moved item did not run.
  EXPECT_EQ(Entries(user_startup_.GetParent()), (std::vector<std::string>{"Startup", "Startup#2"}));
  EXPECT_EQ(Entries(users_folder), std::vector<std::string>{"Own.lnk"});
  EXPECT_EQ(TemporaryFiles(), temporary_before);
  EXPECT_EQ(UtilityValueNames(), "");
  EXPECT_FALSE(std::filesystem::exists(marker_));
  EXPECT_EQ(events_.lines(), std::vector<std::string>{});
}

// Asks for the restart explicitly while the object is alive, so the result of the check can be
// read from it before its destructor runs.
TEST_F(ExplorerShutdownTest, TheRestartCheckSeesTheShellReachItsStartupItems) {
  ExplorerShutdown shutdown;
  EXPECT_TRUE(shutdown.RestartWithCheck());
  EXPECT_TRUE(shutdown.WasRestartDetected());
  EXPECT_TRUE(ShellRuns());
  EXPECT_EQ(Entries(user_startup_), std::vector<std::string>{});
  EXPECT_EQ(UtilityValueNames(), "");
  // The shell already runs: the check finds no new start and gives up at once.
  ExplorerShutdown::SetRestartWait(0, 0);
}

// The regedit used here reports success but writes no file, so an exit code of 0 must not be
// enough to delete the key.
TEST_F(ExplorerShutdownTest, AKeyWhoseExportDoesNotReadBackIsNotDeleted) {
  const std::filesystem::path failing = dir_ / "failing-regedit.sh";
  options_testing::WriteHostFile(failing, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  // Replaces the mapping made in SetUp, and has to do so before the shutdown object is made.
  ASSERT_TRUE(win::SetProgramMapping("C:\\WINDOWS\\regedit.exe", failing.string()));
  SetString(kUserRun, "Editor", "C:\\Program Files\\Editor\\editor.exe");
  ExplorerShutdown::SetRestartWait(0, 0);
  { ExplorerShutdown shutdown; }
  EXPECT_EQ(ValuesOf(kUserRun).size(), 1u);
  // The quotation marks belong to the searched text: the closing one keeps a line about RunOnce
  // from matching, since that name also begins with Run.
  const std::string kept =
      "\"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\"";
  const std::vector<std::string>& lines = events_.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(kept) != line.npos; }),
            1);
}

// Builds the leftovers by hand: an export file without its key, a moved Startup folder, and the
// two Utility values that record them.
TEST_F(ExplorerShutdownTest, WhatAnUnfinishedRestartSetAsideIsPutBackAtTheNextStart) {
  // Left as a restart leaves them when the engine stops between setting aside and putting back.
  SetString(kUserRun, "Editor", "C:\\Program Files\\Editor\\editor.exe");
  const Values user_run = ValuesOf(kUserRun);
  const std::string export_file =
      FilePath(FilePath::GetTempDirectory(), "KYV_CURun.reg").GetString();
  ShellAccess regedit(
      FilePath("C:\\WINDOWS\\regedit.exe"),
      "/S /E \"" + export_file +
          "\" \"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\"");
  ASSERT_TRUE(regedit.Execute());
  // The key is deleted next, so the export has to be finished by then or it could miss the values.
  regedit.Wait();
  ASSERT_TRUE(registry_testing::DeleteKey(kUserRun));
  const FilePath aside(user_startup_.GetString() + "#2");
  ASSERT_TRUE(aside.CreateDirectory());
  ASSERT_NO_FATAL_FAILURE(AddMarkingItem(aside, "Mark.lnk"));
  // Builds the REG_MULTI_SZ layout: a zero byte ends each text and one more ends the list, so "a"
  // and "b" become the five bytes a, 0, b, 0, 0.
  const auto multi = [](const std::vector<std::string>& texts) {
    std::string data;
    for (const std::string& text : texts)
      data += text + '\0';
    return data + '\0';
  };
  const std::string utility = OptionsManager::GetKeyPath(0);
  // The order within the pair matters: first the folder the items belong in, then the folder they
  // were moved to.
  const std::string moved = multi({user_startup_.GetString(), aside.GetString()});
  SetValue(utility,
           RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(moved.data()),
                         static_cast<win::DWORD>(moved.size()), "Startup items moved aside"));
  const std::string exported = multi({export_file});
  // Only the file is recorded, not the key, because the text of a .reg file names the key it
  // restores.
  SetValue(utility,
           RegistryValue(win::REG_MULTI_SZ, reinterpret_cast<const win::BYTE*>(exported.data()),
                         static_cast<win::DWORD>(exported.size()), "Run keys exported"));

  ExplorerShutdown::RestoreInterruptedRestart();
  EXPECT_EQ(ValuesOf(kUserRun), user_run);
  EXPECT_EQ(Entries(user_startup_), std::vector<std::string>{"Mark.lnk"});
  EXPECT_EQ(Entries(user_startup_.GetParent()), std::vector<std::string>{"Startup"});
  // Reading the attributes fails once the file is gone, so this shows that the export was removed
  // after its import.
  EXPECT_EQ(win::GetFileAttributes(export_file.c_str()), win::INVALID_FILE_ATTRIBUTES);
  // Both records are gone as well, so a later start finds nothing more to put back.
  EXPECT_EQ(UtilityValueNames(), "");
}

// The undo code reaches the shell only through a registered maker: Register installs it, and the
// scope then stops the shell when it is made and brings it back when it ends.
TEST_F(ExplorerShutdownTest, AnUndoStopsTheShellForItsLength) {
  ASSERT_NO_FATAL_FAILURE(StartShell());
  ExplorerShutdown::Register();
  {
    UndoShellScope scope(StatusPtr(new Status(0, 100)));
    EXPECT_FALSE(ShellRuns());
  }
  // The maker is shared by the whole process, so it is taken out again for the tests that follow.
  UndoShellScope::SetMaker(nullptr);
  EXPECT_TRUE(ShellRuns());
}

}  // namespace
