// A new sample XP machine for each test of the extractor shell, the programs of the tests' run
// lists placed on it, and self-extracting files built on it from the installed shell.
#ifndef DEPLOY_SHELL_TESTS_SFX_MACHINE_H_
#define DEPLOY_SHELL_TESTS_SFX_MACHINE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "deploy/shell/testing/record_file.h"
#include "platform/win/types.h"

namespace extractorshell_testing {

// The folders the machine's temporary files go to.
inline constexpr char kTempFolder[] = "C:\\Documents and Settings\\Ann\\Local Settings\\Temp";
inline constexpr char kLibraryInstaller[] = "Self Extractor Files\\LibInst\\Setup.exe";

// One file the self-extracting file carries: a suite program copied to `table_name` below the
// extraction folder, or (without a program) the text `text`.
struct CarriedFile {
  std::string table_name;
  std::string program;  // the host program in the suite's bin folder, e.g. "sfx_recorder"
  std::string text;
};

struct SfxContents {
  std::vector<CarriedFile> files;
  std::vector<std::string> programs;
  std::vector<std::string> arguments;
  bool automatic_cleanup = true;
  bool leave_last_running = false;
  // The segment form with media of at most this many bytes; 0: the plain form.
  std::uint64_t span = 0;
};

class SfxMachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the machine by a new one of OS version `os` ("98", "xp" ...).
  void RecreateMachine(const std::string& os);

  // The usual run list: the library-installer stub, the recorder with the three placeholders and
  // the apply step (the recorder again, as the apply program) with /A "%ThisFile%".
  static SfxContents ThreeSteps();
  // Builds a self-extracting file at the Windows path `path`, its media all there.
  void BuildSfx(const std::string& path, const SfxContents& contents);
  // Starts the Windows program `path` with `arguments` as a process of the machine and waits
  // for it; its exit code.
  win::DWORD Run(const std::string& path, const std::string& arguments);
  // As Run, without waiting: the process's handle (null after a failure).
  win::HANDLE Start(const std::string& path, const std::string& arguments);
  // winmachine with `arguments` (quoted for the host's shell); its exit status.
  static int Winmachine(const std::string& arguments);
  // Boots the machine as Windows would after a restart; winmachine's exit status.
  int Boot();

  // The lines of the record the test programs left, split at "|".
  std::vector<std::vector<std::string>> Records() const;
  // The extraction folders the shell made in the machine's temporary folder.
  std::vector<std::string> ExtractionFolders() const;
  std::filesystem::path HostOf(const std::string& windows_path) const;
  void WriteHost(const std::string& windows_path, const std::string& text) const;

  std::filesystem::path dir_;
};

}  // namespace extractorshell_testing

#endif  // DEPLOY_SHELL_TESTS_SFX_MACHINE_H_
