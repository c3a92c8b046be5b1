// The source side of a Real-Time migration in this process, with netpeer on a second machine as
// the destination: waiting, connected, served through the executor's protocols and remote
// storage, back to waiting when the destination goes, and a cancel while connected.
#include "engine/executor/server_connection_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/server_executor_thread.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/network/quor_protocol.h"
#include "engine/network/tests/netpeer_process.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/testing/scripted_detection.h"
#include "engine/storage/remote_storage.h"
#include "engine/storage/storage_factory.h"
#include "engine/testing/engine_machine_test.h"
#include "platform/machine/machine_setup.h"
#include "platform/net/machine_network.h"
#include "platform/res/afx_resource.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;

// Installed as a callback in SetUp. It looks up the registered executor on every call, so the role
// follows executors as they come and go, and is none without one.
ExecutorRole CurrentRole() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  if (executor && executor->GetFlag(ExecutorThread::kSourceSide))
    return ExecutorRole::kSource;
  return ExecutorRole::kNone;
}

Connection* CurrentConnection() {
  const ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  return executor ? executor->GetConnection() : nullptr;
}

// Runs the source in the test's own process and gives the destination a machine directory of its
// own. Both get the same port, the source through its options and the destination through the
// command line built by Connect.
class ServerConnectionProcessTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    resources_ = win::LoadLibrary(
        (std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll").c_str());
    ASSERT_TRUE(resources_);
    mfc::AfxSetResourceHandle(resources_);
    // Gives even ports from 21000 to 24998, so that test processes running side by side seldom
    // meet: process id 4321 leads to 21000 + 321 * 2 = 21642.
    port_ = 21000 + static_cast<int>(::getpid() % 2000) * 2;
    OptionsManager::GetInstance()->SetIntOption("TCP Port", port_, true);
    LogManager::Initialize();
    SetExecutorRoleSource(&CurrentRole);
    SetExecutorConnectionSource(&CurrentConnection);
    // The registration can outlast a single test, so it is made only when it is absent.
    if (!StorageFactory::GetInstance().IsRegistered("RemoteStorage"))
      RemoteStorage::Register();
    InitializeNetworkManager();
    destination_ =
        std::filesystem::temp_directory_path() / ("vrnl-server-" + std::to_string(::getpid()));
    machine::MachineTraits traits;
    // The version check in the first test depends on this choice: Windows 2000 is version 5.0,
    // which is compared as 5 * 10 + 0 = 50.
    traits.os = machine::OsVersion::kWin2000;
    traits.computer = "DEST-PC";
    traits.user = "Ann";
    machine::CreateMachine(destination_, traits);
    // This is the source's address, which the destination is told to connect to.
    address_ = win::net::DottedText(win::net::MachineAddress());
  }
  void TearDown() override {
    // The network goes first, while the role and connection callbacks are still installed. In the
    // same way the resource handle is reset before its library is freed.
    ReleaseNetworkManager();
    SetExecutorConnectionSource(nullptr);
    SetExecutorRoleSource(nullptr);
    LogManager::Terminate();
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(destination_, ignored);
    EngineMachineTest::TearDown();
  }

  // Waits (at most fifteen seconds) until the status shows `text`.
  static bool Shows(const StatusPtr& status, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The whole text has to match. The status is sampled every 5 milliseconds, so a text that
    // comes and goes between two samples is missed.
    while (status->GetStatusText() != text) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // A value of the source's user, for the destination to read.
  static void WriteSourceValue(const char* key, const char* name, const std::string& text) {
    win::HKEY handle = nullptr;
    ASSERT_EQ(
        win::RegCreateKeyEx(win::HKEY_CURRENT_USER, key, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                            win::KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        win::ERROR_SUCCESS);
    // The size includes the terminator, so "Courier" is stored as 8 bytes; the destination's hex
    // output below ends in 00 for that reason.
    win::RegSetValueEx(handle, name, 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>(text.c_str()),
                       static_cast<win::DWORD>(text.size() + 1));
    win::RegCloseKey(handle);
  }
  std::string Connect(int linger_ms) {
    return "connect " + address_ + " --port " + std::to_string(port_) + " --linger " +
           std::to_string(linger_ms);
  }

  win::HMODULE resources_ = nullptr;
  int port_ = 0;
  std::filesystem::path destination_;
  std::string address_;
};

TEST_F(ServerConnectionProcessTest, DestinationsComeAndGoUntilTheStatusIsCancelled) {
  StatusPtr status(new Status(0, 100));
  ServerConnectionProcess process(status, true);
  // Initialising comes before the executor is fetched and the thread started. From then on the
  // source runs on its own thread, and the test follows it through the shared status.
  ASSERT_TRUE(process.Initialize());
  ServerExecutorThread* executor = process.GetExecutorThread();
  ASSERT_TRUE(executor);
  ASSERT_TRUE(process.StartThread());
  ASSERT_TRUE(Shows(status, "Waiting for connection..."));

  std::string connected_address;
  {
    Peer destination(destination_, Connect(0));
    auto outcome = Fields(destination.ReadLine());
    EXPECT_EQ(outcome["connected"], "1");
  }
  // The destination has gone: the source waits again and can take the next one.
  ASSERT_TRUE(Shows(status, "Waiting for connection..."));
  EXPECT_FALSE(executor->IsConnected());
  // The detach left a fresh source storage that serves nobody.
  auto* storage = dynamic_cast<RemoteStorage*>(executor->GetStorage());
  ASSERT_TRUE(storage);
  EXPECT_FALSE(storage->IsOpenForReading());
  EXPECT_FALSE(storage->IsOpen());
  {
    // The second destination reads the source through its own executor, then stays.
    WriteSourceValue("Software\\Sample Vendor", "Font", "Courier");
    settings_testing::ScriptedDetection detection;
    // The scripted detection supplies the system tree. Desktop is inserted first because Wallpaper
    // names it as its parent path; the destination should then list the two items in that order.
    detection.Add(
        SettingsTreeManager::kSystem, "System Scripts\\Desktop.script", [](ExecutorThread& source) {
          SettingsTree& tree =
              *source.GetSettingsTreeManager().GetCurrentTree(SettingsTreeManager::kSystem);
          tree.InsertAtPath(SettingsObject("Desktop", "StoreDesktop", "ApplyDesktop"), "");
          tree.InsertAtPath(SettingsObject("Wallpaper", "StoreWallpaper"), "Desktop");
        });
    // The commands are separated by semicolons and their output is read back below in the same
    // order. The linger of 10000 milliseconds keeps the destination connected while the source's
    // state is examined.
    Peer destination(destination_, Connect(10000) +
                                       " --executor 'path-map;tree|0;read-value|"
                                       "HKEY_CURRENT_USER\\Software\\Sample Vendor|Font'");
    EXPECT_EQ(Fields(destination.ReadLine()).at("connected"), "1");
    std::string line = destination.ReadLine();
    bool windows_mapped = false;
    // The trailing space in the prefix matters: the summary line starts with "mappings" and so
    // ends the loop. It has been read by then, which is why it is checked next and the following
    // read already belongs to the tree.
    for (; line.rfind("mapping ", 0) == 0; line = destination.ReadLine())
      windows_mapped |= line.find(" C:\\WINDOWS|C:\\") != std::string::npos;
    EXPECT_TRUE(windows_mapped);
    EXPECT_NE(line, "mappings 0");
    EXPECT_EQ(destination.ReadLine(), "item Desktop");
    EXPECT_EQ(destination.ReadLine(), "item Desktop\\Wallpaper");
    EXPECT_EQ(destination.ReadLine(), "items 2 0");
    // Type 1 is REG_SZ, and the digits are the bytes of the text: 43 is "C", 6f is "o", and so on
    // up to the terminating 00.
    EXPECT_EQ(destination.ReadLine(), "value 1 436f757269657200");
    const OperatingSystemInfo& os = executor->GetOperatingSystemInfo();
    EXPECT_EQ(os.GetMajorVersion() * 10 + os.GetMinorVersion(), 50u);
    // The machine address depends on the current root, so the root is switched to the destination
    // for one question and must be put back before the source's machine is used again.
    machine::SetCurrentRoot(destination_);
    const std::string destination_address = win::net::DottedText(win::net::MachineAddress());
    machine::SetCurrentRoot(dir_);
    EXPECT_TRUE(
        Shows(status, "Connected to destination system: DEST-PC (" + destination_address + ")"));
    EXPECT_TRUE(executor->IsConnected());
    EXPECT_TRUE(executor->GetStorage()->IsOpen());
    // Cancelling while connected detaches the executor and empties the password.
    OptionsManager& options = *OptionsManager::GetInstance();
    // Set only now, since the destinations above connect without a password. A non-empty value is
    // needed for the check after Finish to show that it was emptied.
    options.SetConnectionPassword(EncryptedString("secret", options.GetCipher(), options.GetKey()));
    status->SetCancelled(true);
    // The cancel is only a request, so the thread has to end before Finish is called and the
    // password is checked.
    process.WaitPumpingMessages();
    process.Finish();
    EXPECT_EQ(options.GetConnectionPassword().GetPlainLength(), 0);
  }
}

TEST_F(ServerConnectionProcessTest, TheConnectedTextNamesTheDestinationWhenItHasAName) {
  EXPECT_EQ(ServerConnectionProcess::ConnectedText("DEST-PC", "127.0.0.9"),
            "Connected to destination system: DEST-PC (127.0.0.9)");
  // Without a name its separating space goes too, leaving one space before the bracket.
  EXPECT_EQ(ServerConnectionProcess::ConnectedText("", "127.0.0.9"),
            "Connected to destination system: (127.0.0.9)");
}

TEST_F(ServerConnectionProcessTest, AWrongPasswordIsLoggedAndTheSourceKeepsWaiting) {
  FileLog& log = LogManager::GetInstance()->GetNetworkLog();
  log.SetPath("C:\\server-network.log");
  log.SetLevel(3);
  log.SetEnabled(true);
  OptionsManager& options = *OptionsManager::GetInstance();
  // The password is in place before the source starts, so the first destination already has to
  // match it.
  options.SetConnectionPassword(EncryptedString("secret", options.GetCipher(), options.GetKey()));
  StatusPtr status(new Status(0, 100));
  ServerConnectionProcess process(status, true);
  ASSERT_TRUE(process.Initialize());
  ASSERT_TRUE(process.StartThread());
  // However the test ends, the source stops waiting before the process goes.
  struct Stop {
    // A failed ASSERT returns from the test at once, and this destructor then stops the thread.
    // The guard is declared after the process and is therefore destroyed before it. On the normal
    // path it repeats a cancel and a wait that have already happened.
    ~Stop() {
      status->SetCancelled(true);
      process.WaitPumpingMessages();
    }
    StatusPtr status;
    ServerConnectionProcess& process;
  } stop{status, process};
  ASSERT_TRUE(Shows(status, "Waiting for connection..."));
  {
    Peer destination(destination_, Connect(0) + " --password wrong");
    const std::string outcome = destination.ReadLine();
    EXPECT_EQ(Fields(outcome)["result"], "2") << outcome;
  }
  EXPECT_EQ(status->GetStatusText(), "Waiting for connection...");
  // The source waits a moment after the wrong password before it listens again.
  std::map<std::string, std::string> outcome;
  // Result 10061 alone leads to another attempt; any other outcome ends the loop and is judged
  // below. The pauses add up to 40 * 100 milliseconds, or four seconds at most.
  for (int attempt = 0; attempt < 40; ++attempt) {
    Peer destination(destination_, Connect(0) + " --password secret");
    outcome = Fields(destination.ReadLine());
    if (outcome["result"] != "10061")
      break;
    ::usleep(100000);
  }
  EXPECT_EQ(outcome["connected"], "1");
  status->SetCancelled(true);
  process.WaitPumpingMessages();
  process.Finish();
  // Closed before the file is read from the host side, where drive C: of the machine is the
  // directory drive_c.
  log.Close();
  EXPECT_NE(network_testing::ReadFile(dir_ / "drive_c" / "server-network.log")
                .find("Incorrect Password.  Connection can not be established."),
            std::string::npos);
}

}  // namespace
