// The wizard program started as a person starts it, on a machine of its own: its responder takes
// its answers from a script and saves a screenshot of every box and dialog.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/user.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::ShellQuoted;

constexpr char kEulaKey[] = "HKLM\\SOFTWARE\\Talvora Systems\\Varnell Tan Pro\\4.0\\Settings";
// The engine's class, registered from the program's Components folder.
constexpr char kEngineClass[] =
    "HKCR\\CLSID\\{C313A386-DBC6-41F6-888A-7E4854A06C09}\\InprocServer32";
constexpr char kTitle[] = "Varnell Tan Pro";

class ProgramStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vrnl-wizard-program-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    machine_ = folder_ / "machine";
    ASSERT_EQ(engine_testing::RunShell(ShellQuoted(VRNL_BIN_DIR "/winmachine") + " create " +
                                       ShellQuoted(machine_.string()) +
                                       " --os xp --computer SOURCE-PC --user Ann")
                  .status,
              0);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The shell command that runs the program with the responder's lines, its screenshots going
  // to the folder `name`.
  std::string Command(const std::string& name,
                      const std::vector<std::string>& script,
                      const std::string& image) {
    const fs::path rules = folder_ / (name + ".rules");
    std::ofstream out(rules);
    for (const std::string& line : script)
      out << line << '\n';
    return "VRNL_MACHINE=" + ShellQuoted(machine_.string()) +
           (image.empty() ? std::string() : " VRNL_IMAGE=" + ShellQuoted(image)) +
           " VRNL_RESPONDER_SCRIPT=" + ShellQuoted(rules.string()) +
           " VRNL_SCREENSHOTS=" + ShellQuoted((folder_ / name).string()) +
           " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuoted(VRNL_BIN_DIR "/VarnellTanPro");
  }

  // The file names of the screenshots of a run, in order.
  std::vector<std::string> Screenshots(const std::string& name) {
    std::vector<std::string> shown;
    if (fs::exists(folder_ / name))
      for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / name))
        shown.push_back(entry.path().filename().string());
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  // Runs the program to its end; its screenshots.
  std::vector<std::string> Start(const std::string& name,
                                 const std::vector<std::string>& script,
                                 const std::string& image = std::string()) {
    const engine_testing::ProgramOutcome outcome =
        engine_testing::RunShell(Command(name, script, image));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    return Screenshots(name);
  }

  // Starts the program and leaves it running.
  pid_t StartInBackground(const std::string& name, const std::vector<std::string>& script) {
    const std::string command = Command(name, script, std::string()) + " >/dev/null 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // The exit status of a program started in the background, waited for at most a minute.
  static int WaitForExit(pid_t pid) {
    for (int waited = 0; waited < 6000; ++waited) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }

  // The visible window of that title on the test's machine, looked for at most a minute.
  static win::HWND WaitForWindow(const char* title) {
    for (int waited = 0; waited < 600; ++waited) {
      const win::HWND window = win::FindWindow(nullptr, title);
      if (window && win::IsWindowVisible(window))
        return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
  }

  fs::path folder_;
  fs::path machine_;
};

TEST_F(ProgramStartupTest, TheSplashStaysTenSecondsAndTheLicenceIsAskedOnce) {
  // Agree, then close the wizard from its welcome page.
  EXPECT_EQ(Start("first", {"dialog 3801 License Agreement", "dialog 2 Varnell Tan Pro"}),
            (std::vector<std::string>{"1-Splash.png", "2-Varnell_Tan_Pro_License_Agreement.png",
                                      "3-Varnell_Tan_Pro.png"}));
  // The splash closed at its first tick after ten seconds, before the licence showed (its
  // screenshot is written just after it appeared).
  const auto shown = fs::last_write_time(folder_ / "first" / "1-Splash.png");
  const auto after =
      fs::last_write_time(folder_ / "first" / "2-Varnell_Tan_Pro_License_Agreement.png");
  EXPECT_GE(after - shown, std::chrono::milliseconds(9500));
  EXPECT_LT(after - shown, std::chrono::seconds(20));
  EXPECT_EQ(engine_testing::RegistryValue(machine_, kEulaKey, "Eula"), "0x1");
  EXPECT_NE(engine_testing::RegistryValue(machine_, kEngineClass, ""), "");
  // Agreed once: the next start goes straight to the sheet.
  EXPECT_EQ(Start("second", {"dialog 2 Varnell Tan Pro"}),
            (std::vector<std::string>{"1-Splash.png", "2-Varnell_Tan_Pro.png"}));
}

TEST_F(ProgramStartupTest, WithoutItsComponentsTheProgramSaysSoAndEnds) {
  // A program folder without Components on a machine where nothing is registered.
  EXPECT_EQ(
      Start("missing", {"box 1 security rights"}, "C:\\Empty\\VarnellTanPro.exe"),
      (std::vector<std::string>{"1-Splash.png", "2-You_must_have_security_rights_to_run_thi.png"}));
  EXPECT_EQ(engine_testing::RegistryValue(machine_, kEulaKey, "Eula"), "");
}

TEST_F(ProgramStartupTest, ASecondCopyBringsTheRunningOneForwardAndEndsSilently) {
  const pid_t first =
      StartInBackground("first", {"dialog 3801 License Agreement", std::string("leave ") + kTitle});
  machine::SetCurrentRoot(machine_);
  const win::HWND sheet = WaitForWindow(kTitle);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(win::GetForegroundWindow(), nullptr);

  EXPECT_EQ(Start("second", {}), std::vector<std::string>{"1-Splash.png"});
  EXPECT_EQ(win::GetForegroundWindow(), sheet);

  // The first copy goes on until its wizard is closed.
  EXPECT_TRUE(win::IsWindowVisible(sheet));
  win::PostMessage(sheet, win::PSM_PRESSBUTTON, win::PSBTN_CANCEL, 0);
  EXPECT_EQ(WaitForExit(first), 0);
}

TEST_F(ProgramStartupTest, WithoutTheMachineLocatorOnlyTheMissingComponentsBoxIsShown) {
  // The program's folder holds every component but the machine locator.
  const fs::path components =
      engine_testing::DriveCPath(machine_, "C:\\Program Files\\Varnell Tan\\Components");
  fs::create_directories(components);
  for (const fs::directory_entry& entry : fs::directory_iterator(VRNL_COMPONENTS_DIR))
    if (entry.path().filename() != "KYVMachineLocator.so")
      fs::create_symlink(entry.path(), components / entry.path().filename());
  EXPECT_EQ(
      Start("missing", {"box 1 security rights"},
            "C:\\Program Files\\Varnell Tan\\VarnellTanPro.exe"),
      (std::vector<std::string>{"1-Splash.png", "2-You_must_have_security_rights_to_run_thi.png"}));
  EXPECT_NE(engine_testing::RegistryValue(machine_, kEngineClass, ""), "");
  EXPECT_EQ(engine_testing::RegistryValue(machine_, kEulaKey, "Eula"), "");
}

}  // namespace
