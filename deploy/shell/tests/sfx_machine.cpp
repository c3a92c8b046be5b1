/*
 * Gives each test its own machine in a host folder, builds self-extracting files on it and runs
 * programs there. SetUp must come first, because it creates the machine and makes it the process's
 * current root before Windows paths are resolved. BuildSfx lays the carried files out under
 * C:\Build through host paths, then names them by Windows path to the file writer. Run and Start
 * launch the result, and the record file and temporary folder show what it did.
 */
#include "deploy/shell/tests/sfx_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "deploy/shell/testing/record_file.h"
#include "engine/kyvfile/tests/test_self_extracting_file.h"
#include "platform/machine/machine_root.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/waitable.h"

namespace extractorshell_testing {

namespace {

// Written with sizeof, so the closing zero goes along: 33 characters make 34 bytes.
constexpr char kPayload[] = "KYV data the shell never extracts";

}  // namespace

void SfxMachineTest::SetUp() {
  // Process id and test name together keep tests that run in parallel out of each other's folders.
  dir_ = std::filesystem::temp_directory_path() /
         ("vrnl-sfx-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
  RecreateMachine("xp");
}

void SfxMachineTest::RecreateMachine(const std::string& os) {
  std::filesystem::remove_all(dir_);
  ASSERT_EQ(Winmachine("create '" + dir_.string() + "' --os " + os + " --user Ann"), 0);
  // Switched only after creation succeeded; the assertion above returns from this function
  // otherwise.
  machine::SetCurrentRoot(dir_);
}

void SfxMachineTest::TearDown() {
  std::error_code ignored;
  // The error_code overload does not throw, so a folder that cannot be removed does not fail the
  // test.
  std::filesystem::remove_all(dir_, ignored);
}

SfxContents SfxMachineTest::ThreeSteps() {
  SfxContents contents;
  contents.files = {{kLibraryInstaller, "sfx_libinst_stub", ""},
                    {"recorder.exe", "sfx_recorder", ""},
                    {"Apply\\apply.exe", "sfx_recorder", ""},
                    {"Apply\\notes.txt", "", "carried along"}};
  // Programs and arguments pair up by index. The text file is carried but not run, so it has no
  // entry here.
  contents.programs = {kLibraryInstaller, "recorder.exe", "Apply\\apply.exe"};
  contents.arguments = {"", "%ThisFile% %TempDir% %WinDir%", "/A \"%ThisFile%\""};
  return contents;
}

void SfxMachineTest::BuildSfx(const std::string& path, const SfxContents& contents) {
  kyvfile_testing::SelfExtractingContents shipped;
  for (const CarriedFile& carried : contents.files) {
    std::string relative = carried.table_name;
    // Table names use backslashes, which the host would take as part of a file name rather than as
    // folders.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path host = HostOf("C:\\") / "Build" / relative;
    std::filesystem::create_directories(host.parent_path());
    if (carried.program.empty())
      std::ofstream(host, std::ios::binary) << carried.text;
    else
      std::filesystem::copy_file(std::filesystem::path(VRNL_BIN_DIR) / carried.program, host,
                                 std::filesystem::copy_options::overwrite_existing);
    // Counts the folders in the table name: 0 for recorder.exe, 1 for Apply\apply.exe, 2 for the
    // library installer.
    const auto folders = std::count(carried.table_name.begin(), carried.table_name.end(), '\\');
    shipped.files.emplace_back("C:\\Build\\" + carried.table_name, static_cast<int>(folders));
  }
  shipped.programs = contents.programs;
  shipped.parameters = contents.arguments;
  shipped.automatic_cleanup = contents.automatic_cleanup;
  shipped.leave_last_running = contents.leave_last_running;
  std::filesystem::create_directories(HostOf(path).parent_path());
  constexpr win::UINT kCreate =
      mfc::CFile::modeCreate | mfc::CFile::modeReadWrite | mfc::CFile::typeBinary;
  // Adjacent literals join into one path, which reaches the host's bin folder through drive Z:.
  constexpr char kShell[] = "Z:" VRNL_BIN_DIR "/ExtractorShell.exe";
  if (contents.span) {
    kyvfile_testing::TestSegmentedSelfExtractingFile file(kShell, contents.span);
    ASSERT_TRUE(file.Open(path, kCreate));
    file.Write(kPayload, sizeof kPayload);
    ASSERT_TRUE(file.Finish(shipped));
    file.Close();
    return;
  }
  kyvfile_testing::TestSelfExtractingFile file(kShell);
  ASSERT_TRUE(file.Open(path, kCreate));
  file.Write(kPayload, sizeof kPayload);
  ASSERT_TRUE(file.Finish(shipped));
  file.Close();
}

int SfxMachineTest::Winmachine(const std::string& arguments) {
  const std::string command = "'" VRNL_BIN_DIR "/winmachine' " + arguments + " > /dev/null";
  // The value is what std::system gives; zero means success.
  return std::system(command.c_str());
}

win::DWORD SfxMachineTest::Run(const std::string& path, const std::string& arguments) {
  const win::HANDLE process = Start(path, arguments);
  // Start has already recorded the test failure; this value only keeps Run from waiting on a null
  // handle.
  if (!process)
    return 0xFFFFFFFF;
  win::WaitForSingleObject(process, win::INFINITE);
  win::DWORD code = 0;
  win::GetExitCodeProcess(process, &code);
  win::CloseHandle(process);
  return code;
}

win::HANDLE SfxMachineTest::Start(const std::string& path, const std::string& arguments) {
  // CreateProcess gets no application name and reads the program from the command line, so a path
  // with blanks needs the quotes. The string is a named variable because the call wants a writable
  // buffer.
  std::string command = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
  win::STARTUPINFO startup{};
  startup.cb = sizeof startup;
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(nullptr, command.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << path << ": error " << win::GetLastError();
    return nullptr;
  }
  // Only the process handle is handed out, and the caller has to close it.
  win::CloseHandle(process.hThread);
  return process.hProcess;
}

int SfxMachineTest::Boot() {
  return Winmachine("boot '" + dir_.string() + "'");
}

std::vector<std::vector<std::string>> SfxMachineTest::Records() const {
  return ReadRecords(HostOf(kRecordFile));
}

std::vector<std::string> SfxMachineTest::ExtractionFolders() const {
  std::vector<std::string> folders;
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile((std::string(kTempFolder) + "\\Extract*").c_str(), &found);
  // A search without a match returns INVALID_HANDLE_VALUE, not null, and means an empty list here.
  if (find == win::INVALID_HANDLE_VALUE)
    return folders;
  do {
    folders.push_back(std::string(kTempFolder) + "\\" + found.cFileName);
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
  return folders;
}

std::filesystem::path SfxMachineTest::HostOf(const std::string& windows_path) const {
  const auto resolved = win::ResolvePath(windows_path);
  // A path that does not resolve gives an empty host path.
  return resolved ? resolved->host : std::filesystem::path();
}

void SfxMachineTest::WriteHost(const std::string& windows_path, const std::string& text) const {
  const std::filesystem::path host = HostOf(windows_path);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << text;
}

}  // namespace extractorshell_testing
