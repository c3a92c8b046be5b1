// The remote installation dialog on the installer's double: the setup program looked for on the
// machine's CD drives, the installer's errors, Cancel, and the wait for the source's exact
// address; and with the real installer between two sample machines.
#include "wizard/core/tasks/tethra_client_dlg.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "deploy/shell/testing/record_file.h"
#include "engine/network/tests/netpeer_process.h"
#include "engine/testing/sample_machines.h"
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
  // The port the dialog's discovery uses in test `index`: broadcasts reach every machine of the
  // host, so each test process has ports of its own.
  static int DiscoveryPort(int index) {
    return 26000 + static_cast<int>(::getpid() % 400) * 5 + index;
  }
  // The options the dialog's discovery reads: the port, and network version 1.
  static void ScriptDiscoveryOptions(KYVEngineDriver& driver, int port) {
    Script(driver, "GetOption", IKYVEngineDoubleControl::kResponse,
           "<Option><Name>UDP Port</Name><Type>INTEGER</Type><Value>" + std::to_string(port) +
               "</Value></Option><Option><Name>NetworkVersion</Name><Type>INTEGER</Type>"
               "<Value>1</Value></Option>");
  }
  static bool Register(const fs::path& root, const std::string& server) {
    const std::string command = "VRNL_MACHINE='" + root.string() +
                                "' '" VRNL_BIN_DIR "/regsvr32' /s 'Z:" VRNL_BIN_DIR "/Components/" +
                                server + ".so'";
    return std::system(command.c_str()) == 0;
  }
  static std::string AddressOf(const fs::path& root) {
    machine::SetCurrentRoot(root);
    const std::string address = win::net::DottedText(win::net::MachineAddress());
    machine_->MakeCurrent();
    return address;
  }
  // Follows `dialog` once shown: its status until it tells the installer's end (saved as
  // screenshot `shot` when named), then until the source is seen. A source that is not seen
  // within 30 seconds fails the test, and Cancel is pressed.
  void WatchNextDialog(const TethraClientDlg& dialog,
                       std::string* status,
                       const std::string& shot = std::string()) {
    ui::Responder::Instance().OnNextDialog(
        kCaption, [=, this, &dialog](win::HWND window) { Watch(window, dialog, status, shot); });
  }
  void Watch(win::HWND window,
             const TethraClientDlg& dialog,
             std::string* status,
             const std::string& shot) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (win::IsWindow(window) && !dialog.IsConnected() &&
           std::chrono::steady_clock::now() < end) {
      ui::ProcessPendingEvents();
      const bool told = status->find("Waiting") != std::string::npos;
      if (!told && win::IsWindow(window)) {
        char text[512] = {};
        win::GetDlgItemText(window, 3805, text, sizeof text);
        *status = text;
        if (!shot.empty() && status->find("Waiting") != std::string::npos) {
          EXPECT_TRUE(ui::SaveScreenshot(window, screen_.GetScreenshots() / (shot + ".png")));
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (win::IsWindow(window) && !dialog.IsConnected()) {
      ADD_FAILURE() << "the source was not seen; status: " << *status;
      ui::PressButton(window, win::IDCANCEL);
    }
  }
  // Runs the dialog for the source; `on_screen` acts on it once shown (null: left to itself).
  static bool Run(std::function<void(win::HWND)> on_screen = nullptr,
                  const std::string& address = kSource) {
    ui::Responder::Instance().OnNextDialog(kCaption, std::move(on_screen));
    TethraClientDlg dialog(address, nullptr);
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
  ASSERT_TRUE(Register(machines.Source(), "KYVMachineLocator"));
  const std::string source = AddressOf(machines.Source());
  const int port = DiscoveryPort(0);
  KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
  GrellOptionsManager::GetInstance().SetEngineDriver(driver);
  ScriptDiscoveryOptions(*driver, port);
  network_testing::Peer peer(
      machines.Source(),
      "wait --port " + std::to_string(port) + " --version 1 --count 1 --linger 500", "locatorpeer");
  ASSERT_EQ(peer.ReadLine(), "started");
  AddCdDrive('e', true);
  ScriptInstaller(0, "1,0;2,0;3,0;4,0");
  TethraClientDlg dialog(source, nullptr);
  // What the status says once the installer reported the end, read while the dialog runs.
  std::string waiting;
  WatchNextDialog(dialog, &waiting);
  dialog.DoModal();
  EXPECT_TRUE(dialog.IsConnected());
  EXPECT_EQ(waiting, "Waiting for the " + source + " to start as a server.");
  // The installer is still cancelled once as the dialog closes.
  EXPECT_EQ(InstallerCalls(),
            "Connect 2763 16384 " + source +
                "|E:\\VRNLInst\\disk1\\Setup.exe|SERVER mingui cleanup\nCancel\n");
}

// The real installer between two sample machines, each side in a process of its own: dest-xp's
// CD drive D: holds the setup program (the recorder stand-in), and source-xp waits for the
// installer, its user letting DEST-PC in. The installer's own port 2763 serves: the waiting side
// listens on the source's address, which no other machine of the host has.
class TethraClientRealInstallTest : public TethraClientDlgTest {
 protected:
  // What the waiting side and the setup program it started printed, once both ended.
  struct WaitingRun {
    std::vector<std::string> states;
    std::vector<std::string> setup;
  };

  // The machines, and the options the dialog's discovery reads naming `port`.
  void Prepare(int port) {
    for (const fs::path& root : {machines_.Source(), machines_.Destination()}) {
      ASSERT_TRUE(Register(root, "RemoteSetupImpl"));
      ASSERT_TRUE(Register(root, "KYVMachineLocator"));
    }
    // The wizard on dest-xp takes the engine's answers into the machine's buffer and parser.
    for (const char* server : {"TalvoraXMLBufferImpl", "VrnlXmlParser"})
      ASSERT_TRUE(Register(machines_.Destination(), server));
    const fs::path cd = machines_.Destination().parent_path() / "cd";
    fs::create_directories(cd / "VRNLInst" / "disk1");
    fs::copy_file(VRNL_BIN_DIR "/sfx_recorder", cd / "VRNLInst" / "disk1" / "Setup.exe");
    const std::string drive = "'" VRNL_BIN_DIR "/winmachine' drive " +
                              engine_testing::ShellQuoted(machines_.Destination().string()) +
                              " D: --type cdrom --label VRNL --target " +
                              engine_testing::ShellQuoted(cd.string()) + " >/dev/null";
    ASSERT_EQ(std::system(drive.c_str()), 0);
    std::ofstream(Answers()) << "box 6 DEST-PC\n";
    KYVEngineDriverPtr driver(new KYVEngineDriver("Test"));
    GrellOptionsManager::GetInstance().SetEngineDriver(driver);
    ScriptDiscoveryOptions(*driver, port);
    port_ = port;
  }
  // remotesetup waiting on source-xp, once it listens. The setup program it starts learns from
  // the environment it inherits which discovery to answer.
  std::unique_ptr<network_testing::Process> StartWaiting() {
    auto waiting = std::make_unique<network_testing::Process>(
        "VRNL_MACHINE=" + engine_testing::ShellQuoted(machines_.Source().string()) +
            " VRNL_RESPONDER_SCRIPT=" + engine_testing::ShellQuoted(Answers().string()) +
            " VRNL_RECORDER_DISCOVERY='" + std::to_string(port_) +
            " 1' exec '" VRNL_BIN_DIR "/remotesetup' wait --time 30000",
        network_testing::Process::Errors::kLeft);
    EXPECT_TRUE(waiting->WaitFor("state 0 0"));
    return waiting;
  }
  static WaitingRun ReadToTheEnd(network_testing::Process& waiting) {
    WaitingRun run;
    for (std::string line = waiting.ReadLine(); !line.empty(); line = waiting.ReadLine()) {
      if (line.starts_with("state "))
        run.states.push_back(line);
      else if (line == "started" || line.starts_with("event ") || line.starts_with("done events="))
        run.setup.push_back(line);
    }
    EXPECT_EQ(waiting.Wait(), 0);
    return run;
  }
  fs::path Answers() const { return machines_.Source().parent_path() / "responder.txt"; }
  fs::path Record() const { return machines_.Source() / "drive_c" / "recorder.txt"; }

  network_testing::TwoMachines machines_{"vrnl-tethra-real"};
  int port_ = 0;
};

TEST_F(TethraClientRealInstallTest, TheSetupProgramStartedOnTheSourceAnswersAndTheDialogConnects) {
  ASSERT_NO_FATAL_FAILURE(Prepare(DiscoveryPort(1)));
  const std::string source = AddressOf(machines_.Source());
  const std::string destination = AddressOf(machines_.Destination());
  const std::unique_ptr<network_testing::Process> waiting = StartWaiting();

  machine::SetCurrentRoot(machines_.Destination());
  std::string status;
  {
    TethraClientDlg dialog(source, nullptr);
    WatchNextDialog(dialog, &status, "waiting-for-the-source");
    dialog.DoModal();
    EXPECT_TRUE(dialog.IsConnected());
  }
  machine_->MakeCurrent();
  EXPECT_EQ(status, "Waiting for the " + source + " to start as a server.");
  EXPECT_EQ(Shown(), std::vector<std::string>{std::string("dialog:") + kCaption});

  // The waiting side's states, and the setup program's lines: it heard the destination's search.
  const WaitingRun run = ReadToTheEnd(*waiting);
  EXPECT_EQ(run.states, (std::vector<std::string>{"state 2 0", "state 3 0", "state 4 0"}));
  ASSERT_EQ(run.setup.size(), 3u) << ::testing::PrintToString(run.setup);
  EXPECT_EQ(run.setup[0], "started");
  EXPECT_EQ(run.setup[1].rfind("event found 0 name=DEST-PC address=" + destination + " ", 0), 0u)
      << run.setup[1];
  EXPECT_EQ(run.setup[2], "done events=1 count=1");

  // Started on the source, below its user's Temp\Tethra, with the dialog's command line.
  const auto records = extractorshell_testing::ReadRecords(Record());
  ASSERT_EQ(records.size(), 1u);
  ASSERT_GE(records[0].size(), 3u);
  EXPECT_EQ(records[0][1], "Setup.exe SERVER mingui cleanup");
  EXPECT_EQ(records[0][2], "C:\\Documents and Settings\\Ann\\Local Settings\\Temp\\Tethra");
}

// Cancel as the dialog shows, while the installer connects: the dialog closes not connected, the
// waiting side ends, and no setup program is started on the source.
TEST_F(TethraClientRealInstallTest, CancelWhileConnectingStartsNothingOnTheSource) {
  ASSERT_NO_FATAL_FAILURE(Prepare(DiscoveryPort(2)));
  const std::string source = AddressOf(machines_.Source());
  const std::unique_ptr<network_testing::Process> waiting = StartWaiting();
  machine::SetCurrentRoot(machines_.Destination());
  const bool connected =
      Run([](win::HWND dialog) { ui::PressButton(dialog, win::IDCANCEL); }, source);
  machine_->MakeCurrent();
  EXPECT_FALSE(connected);
  EXPECT_EQ(Shown(), std::vector<std::string>{std::string("dialog:") + kCaption});
  const WaitingRun run = ReadToTheEnd(*waiting);
  ASSERT_FALSE(run.states.empty());
  EXPECT_EQ(run.states.back(), "state 4 0");
  EXPECT_TRUE(run.setup.empty()) << ::testing::PrintToString(run.setup);
  EXPECT_FALSE(fs::exists(Record()));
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

// Reports posted before a Cancel was handled (a click that came first) reach a dialog already
// cleaned up: they show no box, start no wait and do not connect it.
TEST_F(TethraClientDlgTest, ReportsThatArriveAfterCancelChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(TethraClientDlg&)> report;
  };
  const Case cases[] = {
      {"the installer's end with error 5", [](TethraClientDlg& d) { d.StateUpdate(4, 5); }},
      {"the installer's end", [](TethraClientDlg& d) { d.StateUpdate(4, 0); }},
      {"the source's answer",
       [](TethraClientDlg& d) {
         KYVMachineWrapper machine;
         machine.Initialize("SOURCE-PC", "Ann", "Acme", kSource, KYVOSInfoWrapper());
         d.OnMachineFound(machine);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Responder::Instance().Reset();
    TethraClientDlg dialog(kSource, nullptr);
    ASSERT_TRUE(dialog.Create());
    c.report(dialog);
    EXPECT_TRUE(ui::PressButton(dialog.GetSafeHwnd(), win::IDCANCEL));
    ui::ProcessPendingEvents();
    char text[512] = {};
    win::GetDlgItemText(dialog.GetSafeHwnd(), 3805, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("Tethra is establishing a connection", 0), 0u) << text;
    EXPECT_FALSE(dialog.IsConnected());
    EXPECT_EQ(Shown(), std::vector<std::string>());
    dialog.DestroyWindow();
  }
}

}  // namespace
