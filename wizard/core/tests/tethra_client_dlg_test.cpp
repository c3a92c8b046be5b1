// The remote installation dialog on the installer's double: the setup program looked for on the
// machine's CD drives, the installer's errors, Cancel, and the wait for the source's exact
// address.
#include "wizard/core/tasks/tethra_client_dlg.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/tests/netpeer_process.h"
#include "platform/machine/drive_table.h"
#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"
#include "platform/ui/input.h"
#include "platform/ui/responder.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/core/tests/core_fixture.h"
#include "wizard/driver/finder/machine_finder_clients.h"
#include "wizard/testing/install_double/dynamic_install_double.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Dynamically Installing Source";
constexpr char kSource[] = "127.0.0.2";

class TethraClientDlgTest : public core_testing::CoreTest {
 protected:
  static void SetUpTestSuite() {
    CoreTest::SetUpTestSuite();
    ASSERT_TRUE(machine_->RegisterInstallDouble());
    ASSERT_TRUE(machine_->RegisterComponent("KYVMachineLocator"));
  }
  void SetUp() override {
    CoreTest::SetUp();
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, kDynamicInstallDoubleKey);
  }
  void TearDown() override {
    for (char letter : {'d', 'e'}) {
      std::error_code ignored;
      fs::remove(machine_->GetFolder() / "dosdevices" / (std::string(1, letter) + ":"), ignored);
      machine::RemoveDriveRecord(machine_->GetFolder(), static_cast<char>(letter - 'a' + 'A'));
    }
    CoreTest::TearDown();
  }

  // A CD drive at `letter`, with the setup program on it when asked.
  void AddCdDrive(char letter, bool with_setup) {
    const fs::path folder = machine_->GetFolder() / ("cd-" + std::string(1, letter));
    fs::create_directories(folder / "VRNLInst" / "disk1");
    if (with_setup)
      std::ofstream(folder / "VRNLInst" / "disk1" / "Setup.exe") << "setup";
    const fs::path link = machine_->GetFolder() / "dosdevices" / (std::string(1, letter) + ":");
    fs::create_directory_symlink(folder, link);
    machine::DriveRecord record;
    record.letter = static_cast<char>(letter - 'a' + 'A');
    record.type = machine::DriveType::kCdRom;
    record.file_system = "CDFS";
    machine::SetDriveRecord(machine_->GetFolder(), record);
  }
  // What the installer's Connect answers and which states it reports afterwards.
  static void ScriptInstaller(win::DWORD last_error, const std::string& events) {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kDynamicInstallDoubleKey, 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              win::ERROR_SUCCESS);
    win::RegSetValueEx(key, "LastError", 0, win::REG_DWORD,
                       reinterpret_cast<const win::BYTE*>(&last_error), sizeof last_error);
    win::RegSetValueEx(key, "Events", 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>(events.c_str()),
                       static_cast<win::DWORD>(events.size() + 1));
    win::RegCloseKey(key);
  }
  static std::string InstallerCalls() {
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kDynamicInstallDoubleKey, 0, win::KEY_READ,
                          &key) != win::ERROR_SUCCESS)
      return std::string();
    char text[1024] = {};
    win::DWORD size = sizeof text - 1;
    win::RegQueryValueEx(key, "Calls", nullptr, nullptr, reinterpret_cast<win::BYTE*>(text), &size);
    win::RegCloseKey(key);
    return text;
  }
  static std::string ConnectCall(char letter) {
    return std::string("Connect 2763 16384 ") + kSource + "|" + static_cast<char>(letter - 32) +
           ":\\VRNLInst\\disk1\\Setup.exe|SERVER mingui cleanup\n";
  }
  // Runs the dialog for the source; `on_screen` acts on it once shown (null: left to itself).
  static bool Run(std::function<void(win::HWND)> on_screen = nullptr) {
    ui::Responder::Instance().OnNextDialog(kCaption, std::move(on_screen));
    TethraClientDlg dialog(kSource, nullptr);
    dialog.DoModal();
    return dialog.IsConnected();
  }
};

TEST_F(TethraClientDlgTest, TheInstallersErrorsGiveTheirMessages) {
  struct Case {
    win::DWORD last_error;
    std::string events;
    std::string message;
  };
  const Case cases[] = {
      {0, "1,0;2,0;4,5", "Failed to connect to Tethra source machine."},
      {0, "1,0;2,0;3,0;4,10", "There was a failed attempt to connect with the wrong version"},
      {0, "1,0;4,995", "The server was disconnected or there were errors encountered."},
      // The installer refused to start.
      {1, "", "Failed to connect to Tethra source machine."},
  };
  AddCdDrive('e', true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    ui::Responder::Instance().Reset();
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, kDynamicInstallDoubleKey);
    ScriptInstaller(c.last_error, c.events);
    EXPECT_FALSE(Run());
    const std::vector<std::string> shown = Shown();
    // A refused start is told before the dialog shows.
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    const std::size_t box = shown[0].rfind("box:", 0) == 0 ? 0 : 1;
    EXPECT_EQ(shown[1 - box], std::string("dialog:") + kCaption);
    EXPECT_EQ(shown[box].rfind("box:" + c.message, 0), 0u) << shown[box];
    // Every way of closing cancels the installer once.
    EXPECT_EQ(InstallerCalls(), ConnectCall('e') + "Cancel\n");
  }
}

TEST_F(TethraClientDlgTest, CancelInTheFirstDrivesPromptMovesOnToTheNextDrive) {
  AddCdDrive('d', false);
  AddCdDrive('e', true);
  ScriptInstaller(0, "1,0;2,0;3,0");
  ui::Responder::Instance().AnswerNextBox("Searching for file D:\\VRNLInst\\disk1\\Setup.exe",
                                          win::IDCANCEL);
  // Cancelled while the installer works: not connected, and the installer is cancelled.
  EXPECT_FALSE(Run([](win::HWND dialog) { ui::PressButton(dialog, win::IDCANCEL); }));
  EXPECT_EQ(InstallerCalls(), ConnectCall('e') + "Cancel\n");
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[0],
            "box:Unable to find the setup files, please insert the destination CD. Searching for "
            "file D:\\VRNLInst\\disk1\\Setup.exe.");
}

TEST_F(TethraClientDlgTest, WithoutASetupProgramNothingStartsUntilCancel) {
  AddCdDrive('d', false);
  ui::Responder::Instance().AnswerNextBox("Searching for file", win::IDCANCEL);
  EXPECT_FALSE(Run([](win::HWND dialog) {
    char text[512] = {};
    win::GetDlgItemText(dialog, 3805, text, sizeof text);
    EXPECT_STREQ(text,
                 "Tethra is establishing a connection to install and launch the application "
                 "dynamically from the source. Please wait.");
    ui::PressButton(dialog, win::IDCANCEL);
  }));
  EXPECT_EQ(InstallerCalls(), "Cancel\n");
}

// Installed and started: the dialog waits for the source's exact address to answer discovery,
// here from a process on another sample machine, and closes connected.
TEST_F(TethraClientDlgTest, TheStartedSourceAnsweringDiscoveryClosesTheDialogConnected) {
  network_testing::TwoMachines machines("vrnl-tethra");
  const std::string command = "VRNL_MACHINE='" + machines.Source().string() +
                              "' '" VRNL_BIN_DIR "/regsvr32' /s 'Z:" VRNL_BIN_DIR
                              "/Components/KYVMachineLocator.so'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  machine::SetCurrentRoot(machines.Source());
  const std::string source = win::net::DottedText(win::net::MachineAddress());
  machine_->MakeCurrent();
  const int port = 26000 + static_cast<int>(::getpid() % 400) * 5;
  KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
  GrellOptionsManager::GetInstance().SetEngineDriver(driver);
  Script(*driver, "GetOption", IKYVEngineDoubleControl::kResponse,
         "<Option><Name>UDP Port</Name><Type>INTEGER</Type><Value>" + std::to_string(port) +
             "</Value></Option><Option><Name>NetworkVersion</Name><Type>INTEGER</Type>"
             "<Value>1</Value></Option>");
  network_testing::Peer peer(
      machines.Source(),
      "wait --port " + std::to_string(port) + " --version 1 --count 1 --linger 500", "locatorpeer");
  ASSERT_EQ(peer.ReadLine(), "started");
  AddCdDrive('e', true);
  ScriptInstaller(0, "1,0;2,0;3,0;4,0");
  // What the status says once the installer reported the end, read while the dialog runs.
  std::string waiting;
  ui::Responder::Instance().OnNextDialog(kCaption, [&waiting](win::HWND dialog) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting.find("Waiting") == std::string::npos && win::IsWindow(dialog) &&
           std::chrono::steady_clock::now() < end) {
      ui::ProcessPendingEvents();
      char text[512] = {};
      win::GetDlgItemText(dialog, 3805, text, sizeof text);
      waiting = text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  TethraClientDlg dialog(source, nullptr);
  dialog.DoModal();
  EXPECT_TRUE(dialog.IsConnected());
  EXPECT_EQ(waiting, "Waiting for the " + source + " to start as a server.");
  // The installer is still cancelled once as the dialog closes.
  EXPECT_EQ(InstallerCalls(),
            "Connect 2763 16384 " + source +
                "|E:\\VRNLInst\\disk1\\Setup.exe|SERVER mingui cleanup\nCancel\n");
}

// The finder's reports, given straight to a dialog that waits for its source.
TEST_F(TethraClientDlgTest, OnlyTheExactAddressEndsTheWait) {
  TethraClientDlg dialog(kSource, nullptr);
  ASSERT_TRUE(dialog.Create());
  const auto report = [&dialog](const std::string& address) {
    KYVMachineWrapper machine;
    machine.Initialize("SOURCE-PC", "Ann", "Acme", address, KYVOSInfoWrapper());
    dialog.OnMachineFound(machine);
    ui::ProcessPendingEvents();
  };
  report("127.0.0.3");
  report("127.0.0.02");
  EXPECT_FALSE(dialog.IsConnected());
  report(kSource);
  EXPECT_TRUE(dialog.IsConnected());
  dialog.DestroyWindow();
}

}  // namespace
