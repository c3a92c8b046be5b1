// The wizard on a real X display (Xvfb, with the openbox window manager) as a person uses it:
// a deferred typical migration of the sample machine source-xp walked with the keyboard, from
// the welcome page to the summary, with a picture of the screen at every page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/user.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::RunShell;
using engine_testing::ShellQuoted;

constexpr char kTitle[] = "Varnell Tan Pro";
constexpr char kInstall[] = "C:\\Program Files\\VarnellTan Pro";

bool Installed(const char* program) {
  return RunShell(std::string("command -v ") + program).status == 0;
}

// Runs `command` with sh in the background; its process id (its group's, as it leads one).
pid_t StartInBackground(const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0)
    return;
  ::kill(-pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// The exit status of a background program, waited for at most `seconds`; -1 when it had to be
// stopped.
int WaitForExit(pid_t pid, int seconds) {
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop(pid);
  return -1;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An X server of its own, with a window manager, for the test's lifetime.
class XDisplay {
 public:
  explicit XDisplay(const fs::path& folder) {
    const fs::path number = folder / "display";
    xvfb_ = StartInBackground("exec Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>" +
                              ShellQuoted(number.string()) + " 2>/dev/null");
    for (int waited = 0; waited < 500 && name_.empty(); ++waited) {
      const std::string text = ReadFile(number);
      if (!text.empty() && text.back() == '\n')
        name_ = ":" + text.substr(0, text.size() - 1);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (name_.empty())
      return;
    window_manager_ = StartInBackground("DISPLAY=" + name_ + " exec openbox >/dev/null 2>&1");
    // The window manager is up once it names itself on the root window.
    for (int waited = 0; waited < 100; ++waited) {
      if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").output.find("window id") != std::string::npos)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~XDisplay() {
    Stop(window_manager_);
    Stop(xvfb_);
  }

  const std::string& name() const { return name_; }
  engine_testing::ProgramOutcome Run(const std::string& command) const {
    return RunShell("DISPLAY=" + name_ + " " + command);
  }
  bool SaveScreen(const fs::path& file) const {
    return Run(ShellQuoted(VRNL_BIN_DIR "/vrnl_screenshot") + " " + ShellQuoted(file.string()))
               .status == 0;
  }

 private:
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  std::string name_;
};

class XDisplayWizardFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"})
      if (!Installed(program))
        GTEST_SKIP() << program << " is not installed";
    folder_ = fs::temp_directory_path() / ("vrnl-x-display-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    screens_ = fs::path(VRNL_BINARY_DIR) / "screenshots" / "XDisplayWizardFlow";
    fs::remove_all(screens_);
    fs::create_directories(screens_);
    ASSERT_EQ(
        RunShell(ShellQuoted(VRNL_SOURCE_DIR "/fixtures/make-sample-machines") + " " +
                 ShellQuoted(folder_.string()) + " " + ShellQuoted(VRNL_BIN_DIR "/winmachine"))
            .status,
        0);
    display_ = std::make_unique<XDisplay>(folder_);
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    Stop(wizard_);
    display_.reset();
    if (!folder_.empty())
      fs::remove_all(folder_);
  }

  // Presses keys as a person does, then keeps a picture of the screen as `name`.
  void Keys(const std::string& keys, const std::string& name) {
    EXPECT_EQ(display_->Run("xdotool key --delay 100 " + keys).status, 0) << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Screen(name);
  }
  void Screen(const std::string& name) {
    const fs::path file = screens_ / (std::to_string(++shots_) + "-" + name + ".png");
    EXPECT_TRUE(display_->SaveScreen(file)) << file;
  }

  fs::path folder_;
  fs::path screens_;
  std::unique_ptr<XDisplay> display_;
  pid_t wizard_ = -1;
  int shots_ = 0;
};

TEST_F(XDisplayWizardFlowTest, ADeferredTypicalMigrationWalkedWithTheKeyboardEndsOnTheSummary) {
  const fs::path machine = folder_ / "source-xp";
  const fs::path rules = folder_ / "rules";
  std::ofstream(rules) << "dialog 3801 License Agreement\n";
  wizard_ = StartInBackground(
      "cd " + ShellQuoted(folder_.string()) + " && DISPLAY=" + display_->name() +
      " QT_QPA_PLATFORM=xcb VRNL_MACHINE=" + ShellQuoted(machine.string()) +
      " VRNL_IMAGE=" + ShellQuoted(std::string(kInstall) + "\\VarnellTanPro.exe") +
      " VRNL_RESPONDER_SCRIPT=" + ShellQuoted(rules.string()) +
      " VRNL_SCREENSHOTS=" + ShellQuoted((screens_ / "boxes").string()) + " exec timeout 300 " +
      ShellQuoted(VRNL_BIN_DIR "/VarnellTanPro") + " /DEFERRED >/dev/null 2>" +
      ShellQuoted((folder_ / "wizard-errors.txt").string()));

  // The sheet, after the splash and the licence.
  machine::SetCurrentRoot(machine);
  win::HWND sheet = nullptr;
  for (int waited = 0; waited < 600 && !sheet; ++waited) {
    const win::HWND window = win::FindWindow(nullptr, kTitle);
    if (window && win::IsWindowVisible(window))
      sheet = window;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(sheet, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(display_
                ->Run("xdotool search --onlyvisible --name '^Varnell Tan Pro$' "
                      "windowactivate --sync")
                .status,
            0);
  Screen("Welcome");
  Keys("alt+n", "Migration_Method");
  Keys("alt+n", "File_Name");
  Keys("alt+n", "Migration_Type");
  // Typical: Finish runs the migration and goes on to the summary.
  const fs::path kyv = machine / "drive_c/Documents and Settings/Ann/Desktop/SOURCE-PC.exe";
  Keys("alt+f", "Progress");
  for (int waited = 0; waited < 600 && !fs::exists(kyv); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(kyv));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Screen("Migration_Summary");
  // Only the summary's third button reads Done and closes the wizard.
  EXPECT_EQ(display_->Run("xdotool key alt+f").status, 0);
  EXPECT_EQ(WaitForExit(wizard_, 60), 0);
  wizard_ = -1;
  EXPECT_EQ(shots_, 6);
  // No window was painted inside its own painting.
  const std::string errors = ReadFile(folder_ / "wizard-errors.txt");
  EXPECT_EQ(errors.find("Recursive repaint"), std::string::npos) << errors;
}

}  // namespace
