// One side of an engine-to-engine connection, for tests that run two machines as two processes.
// Runs on the machine root that VRNL_MACHINE names:
//   netpeer listen  [options]          waits for one destination; prints "listening ADDRESS"
//   netpeer connect ADDRESS [options]  connects to the source at ADDRESS
//   netpeer local-find [options]       looks for another process of this machine
//   netpeer local-listen [options]     waits for one destination of this machine; prints
//                                      "listening"
//   netpeer local-connect [options]    connects to the source of this machine
//   netpeer find|find-first|wait [options]  finds engines by broadcast, or waits for their
//                                      broadcasts (see netpeer_discovery.h)
// Options: --port N (the "TCP Port" option, default 5151), --password TEXT (a source's connection
// password, or the one a destination sends), --role source|destination|none (the executor's side;
// by default source for listen, destination for connect), --network-version N (the value of the
// "NetworkVersion" option this engine has, default 0), --handshake-timeout MS (the "Handshake
// timeout (ms)" option), --scripts FOLDER (the "Scripts Directory"
// option), --use-date 0|1 (the "Use date for script compare?" option), --serve 1 (a source serves
// its machine through the remote storage and the script protocol), --remote ACTIONS (a destination
// reads the source through the remote storage; see netpeer_remote.h), --executor ACTIONS (a
// destination asks the source through a destination executor; see netpeer_executor.h),
// --linger MS (a destination keeps its connection this long, or until the source closes it).
// Discovery options: --udp-port N ("UDP Port", default 5150), --delay MS ("Broadcast attempt
// delay", default 1000), --lookup 0|1 ("Enable IP Address Lookup", default 0), --count N (end after
// N machines), --time MS (end after this long at the latest).
// --log-level N sets the network log's level (default 3; below 0 the log is off).
// Both print the outcome machine as one line:
//   outcome name=NAME version=CODE address=ADDRESS result=N connected=0|1 text=TEXT
// The network log is written to C:\netpeer-network.log of the machine.
// Every wait ends after fifteen seconds, so a test that goes wrong never hangs.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "engine/network/connection.h"
#include "engine/network/ip_network.h"
#include "engine/network/local_network.h"
#include "engine/network/machine.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/network/testing/netpeer_discovery.h"
#include "engine/network/testing/netpeer_executor.h"
#include "engine/network/testing/netpeer_remote.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/remote_storage.h"
#include "platform/com/runtime.h"
#include "platform/net/machine_network.h"
#include "platform/res/afx_resource.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/message.h"
#include "platform/win/path_resolver.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log_manager.h"
#include "shared/process/status.h"

namespace {

constexpr auto kWait = std::chrono::seconds(15);
// How long a serving source waits for the destination to finish its reads.
constexpr auto kServeWait = std::chrono::seconds(60);

struct Settings {
  bool listen = false;
  bool local = false;
  bool find = false;
  std::string address;
  int port = 5151;
  std::optional<std::string> password;
  ExecutorRole role = ExecutorRole::kNone;
  int network_version = 0;
  // The "Handshake timeout (ms)" option; 0 leaves the engine's default.
  int handshake_timeout_ms = 0;
  // The network log's level; below 0 the log is off.
  int log_level = 3;
  std::string scripts;
  bool use_date = false;
  bool serve = false;
  std::string remote;
  std::string executor;
  int linger_ms = 0;
  netpeer::DiscoveryRun discovery;
  int udp_port = 5150;
  int delay_ms = 1000;
  bool lookup = false;
};

ExecutorRole role = ExecutorRole::kNone;

ExecutorRole CurrentRole() {
  return role;
}

bool ReadSettings(int argc, char** argv, Settings* settings) {
  if (argc < 2)
    return false;
  const std::string mode = argv[1];
  int next = 2;
  if (mode == "listen" || mode == "local-listen") {
    settings->listen = true;
    settings->local = mode == "local-listen";
    settings->role = ExecutorRole::kSource;
  } else if (mode == "local-connect" || mode == "local-find") {
    settings->local = true;
    settings->find = mode == "local-find";
    settings->role = ExecutorRole::kDestination;
  } else if (mode == "find" || mode == "find-first" || mode == "wait") {
    settings->discovery.mode = mode;
  } else if (mode == "connect" && argc >= 3) {
    settings->address = argv[2];
    settings->role = ExecutorRole::kDestination;
    next = 3;
  } else {
    return false;
  }
  for (int i = next; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--port") {
      settings->port = std::atoi(value.c_str());
    } else if (name == "--password") {
      settings->password = value;
    } else if (name == "--log-level") {
      settings->log_level = std::atoi(value.c_str());
    } else if (name == "--linger") {
      settings->linger_ms = std::atoi(value.c_str());
    } else if (name == "--network-version") {
      settings->network_version = std::atoi(value.c_str());
    } else if (name == "--handshake-timeout") {
      settings->handshake_timeout_ms = std::atoi(value.c_str());
    } else if (name == "--scripts") {
      settings->scripts = value;
    } else if (name == "--use-date") {
      settings->use_date = value == "1";
    } else if (name == "--serve") {
      settings->serve = value == "1";
    } else if (name == "--remote") {
      settings->remote = value;
    } else if (name == "--executor") {
      settings->executor = value;
    } else if (name == "--udp-port") {
      settings->udp_port = std::atoi(value.c_str());
    } else if (name == "--delay") {
      settings->delay_ms = std::atoi(value.c_str());
    } else if (name == "--lookup") {
      settings->lookup = value == "1";
    } else if (name == "--count") {
      settings->discovery.count = std::atoi(value.c_str());
    } else if (name == "--time") {
      settings->discovery.time_ms = std::atoi(value.c_str());
    } else if (name == "--role") {
      settings->role = value == "source"        ? ExecutorRole::kSource
                       : value == "destination" ? ExecutorRole::kDestination
                                                : ExecutorRole::kNone;
    } else {
      return false;
    }
  }
  return true;
}

bool RegisterServer(const std::string& windows_path) {
  win::HMODULE module = win::LoadLibrary(windows_path.c_str());
  auto entry = module ? reinterpret_cast<win::DllRegisterServerFunction>(
                            win::GetProcAddress(module, "DllRegisterServer"))
                      : nullptr;
  return entry && entry() == win::S_OK;
}

// Held by a netpeer of the machine while it registers its servers and makes its options: the
// registration of a server removes its class's keys before it writes them anew, so another
// netpeer starting beside it would find the class missing.
class SetupTurn {
 public:
  SetupTurn() : mutex_(win::CreateMutex(nullptr, win::FALSE, "vrnl-netpeer-setup")) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kWait).count();
    const win::DWORD waited = mutex_
                                  ? win::WaitForSingleObject(mutex_, static_cast<win::DWORD>(limit))
                                  : win::WAIT_FAILED;
    held_ = waited == win::WAIT_OBJECT_0 || waited == win::WAIT_ABANDONED_0;
  }
  SetupTurn(const SetupTurn&) = delete;
  SetupTurn& operator=(const SetupTurn&) = delete;
  ~SetupTurn() {
    if (held_)
      win::ReleaseMutex(mutex_);
    if (mutex_)
      win::CloseHandle(mutex_);
  }

  bool Held() const { return held_; }

 private:
  win::HANDLE mutex_;
  bool held_ = false;
};

// The options server, registered from a copy of this process so that its defaults file (written
// beside it) holds the port of this run.
class OptionsSetup {
 public:
  explicit OptionsSetup(const Settings& settings)
      : folder_(std::filesystem::temp_directory_path() /
                ("vrnl-netpeer-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(VRNL_COMPONENTS_DIR "/KYVXMLAccess.so", folder_ / "KYVXMLAccess.so");
    std::ofstream(folder_ / "DefaultKYVOptions.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n<KYVOptions>\n  <Network>\n"
        << "    <Option Name=\"TCP Port\" min=\"1\" max=\"65535\"><Value>" << settings.port
        << "</Value><Type>INTEGER</Type><DisplayName>TCP port</DisplayName></Option>\n"
        << "  </Network>\n</KYVOptions>\n";
  }
  ~OptionsSetup() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  bool Register() {
    const auto server = win::HostToWindowsPath(folder_ / "KYVXMLAccess.dll");
    if (!RegisterServer("Z:" VRNL_COMPONENTS_DIR "/VrnlXmlParser.dll") || !server ||
        !RegisterServer(*server))
      return false;
    const std::string program = "C:\\Program Files\\Varnell Tan";
    if (auto resolved = win::ResolvePath(program))
      std::filesystem::create_directories(resolved->host);
    win::HKEY key = nullptr;
    if (win::RegCreateKeyEx(
            win::HKEY_LOCAL_MACHINE,
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VarnellTan.exe", 0, nullptr,
            win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key,
            nullptr) != win::ERROR_SUCCESS)
      return false;
    win::RegSetValueEx(key, "Path", 0, win::REG_SZ,
                       reinterpret_cast<const win::BYTE*>(program.c_str()),
                       static_cast<win::DWORD>(program.size() + 1));
    win::RegCloseKey(key);
    return true;
  }

 private:
  std::filesystem::path folder_;
};

// Dispatches this thread's messages, then waits up to `milliseconds` for the next one: the
// connection's blocks are handled as soon as they arrive.
void PumpMessagesFor(win::DWORD milliseconds) {
  DispatchWaitingMessages();
  win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, milliseconds, win::QS_ALLINPUT);
}

bool SignalledWithin(win::HANDLE event, std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (win::WaitForSingleObject(event, 0) != win::WAIT_OBJECT_0) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    DispatchWaitingMessages();
    win::Sleep(5);
  }
  return true;
}

void PrintOutcome(const MachinePtr& machine) {
  if (!machine) {
    std::printf("outcome none\n");
    std::fflush(stdout);
    return;
  }
  const std::string version = machine->GetVersionText();
  std::printf("outcome name=%s version=%d address=%s result=%d connected=%d text=%s\n",
              machine->GetName().c_str(), version.empty() ? -1 : version[0],
              machine->GetAddress().c_str(), machine->GetConnectionResult(),
              machine->HasConnection() ? 1 : 0, machine->GetConnectionResultText().c_str());
  std::fflush(stdout);
}

// Results of the local network are found machines; those of the IP network connection outcomes.
MachinePtr TakeOutcome(NetworkManager& manager, win::HANDLE handle, bool local) {
  return local ? manager.RemoveResult(handle) : manager.RemoveConnectionResult(handle);
}

int Listen(Network& network, NetworkManager& manager, bool local, bool serve) {
  const win::HANDLE caller = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
  const win::HANDLE handle = network.WaitForConnection(caller);
  std::printf("listening %s\n", local ? kLocalNetworkAddress
                                      : win::net::DottedText(win::net::MachineAddress()).c_str());
  std::fflush(stdout);
  // Takes the outcome as the serving executor would: once it holds the connection, it is ready.
  MachinePtr outcome;
  netpeer::RemoteSource source;
  std::atomic<bool> taken{false};
  std::thread taker([&] {
    if (win::WaitForSingleObject(caller, 15000) == win::WAIT_OBJECT_0) {
      outcome = TakeOutcome(manager, handle, local);
      if (outcome && outcome->HasConnection()) {
        if (serve && !source.Start(outcome->GetConnection()))
          std::printf("failed serving\n");
        outcome->GetConnection()->SetServerThreadReady(true);
      }
    }
    taken = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!taken && std::chrono::steady_clock::now() < deadline) {
    DispatchWaitingMessages();
    win::Sleep(5);
  }
  taker.join();
  PrintOutcome(outcome);
  // Serves the connection until the destination has read the reply and gone.
  if (outcome && outcome->HasConnection()) {
    const auto served = std::chrono::steady_clock::now() + (serve ? kServeWait : kWait);
    while (outcome->GetConnection()->IsConnected() && std::chrono::steady_clock::now() < served)
      PumpMessagesFor(5);
  }
  source.Stop();
  network.CancelOperation(handle);
  outcome = MachinePtr();
  win::CloseHandle(caller);
  return 0;
}

int Connect(Network& network, NetworkManager& manager, const Settings& settings) {
  Machine source(std::string(), std::string(), OperatingSystemInfo(), 0);
  source.AddAddress(settings.address);
  MachinePtr outcome;
  if (settings.local) {
    const win::HANDLE caller = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    if (settings.password)
      manager.SetPassword(caller, *settings.password);
    const win::HANDLE handle = settings.find ? network.FindFirstConnectableMachine(caller)
                                             : network.Connect(&source, caller);
    if (SignalledWithin(caller, kWait))
      outcome = TakeOutcome(manager, handle, settings.local);
    network.CancelOperation(handle);
    win::CloseHandle(caller);
  } else {
    Status status(0, 100);
    outcome = manager.Connect(&source, settings.password, &status);
  }
  PrintOutcome(outcome);
  if (outcome && outcome->HasConnection() &&
      (!settings.remote.empty() || !settings.executor.empty())) {
    // The reads wait for replies that this thread's messages deliver.
    std::atomic<bool> done{false};
    std::thread reader([&] {
      win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
      if (!settings.remote.empty())
        netpeer::RunRemoteActions(outcome->GetConnection(), settings.remote);
      else
        netpeer::RunExecutorActions(outcome, settings.executor);
      win::CoUninitialize();
      done = true;
    });
    while (!done)
      PumpMessagesFor(5);
    reader.join();
  }
  // Keeps the connection serviced while the test looks at the source, until the source closes it.
  const auto linger =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.linger_ms);
  while (outcome && outcome->HasConnection() && outcome->GetConnection()->IsConnected() &&
         std::chrono::steady_clock::now() < linger) {
    DispatchWaitingMessages();
    win::Sleep(5);
  }
  if (outcome && outcome->HasConnection())
    outcome->GetConnection()->Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadSettings(argc, argv, &settings)) {
    std::fprintf(stderr,
                 "usage: netpeer listen|connect ADDRESS|local-find|local-listen|local-connect|"
                 "find|find-first|wait "
                 "[--port N] [--password TEXT] "
                 "[--role source|destination|none] [--network-version N]\n");
    return 2;
  }
  role = settings.role;
  SetExecutorRoleSource(&CurrentRole);
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  mfc::AfxSetResourceHandle(win::LoadLibrary("Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll"));
  OptionsSetup options(settings);
  {
    const SetupTurn turn;
    if (!turn.Held() || !options.Register() || !OptionsManager::Initialize()) {
      std::printf("failed options\n");
      return 1;
    }
  }
  OptionsManager& manager_options = *OptionsManager::GetInstance();
  // This run's values, whatever an earlier run on the machine left in its options.
  manager_options.SetStringOption(option_names::kScriptsDirectory, settings.scripts, true);
  manager_options.SetBoolOption(option_names::kUseDateForScriptCompare, settings.use_date, true);
  manager_options.SetIntOption(option_names::kUDPPort, settings.udp_port, true);
  manager_options.SetIntOption(option_names::kBroadcastAttemptDelay, settings.delay_ms, true);
  manager_options.SetBoolOption(option_names::kEnableIPAddressLookup, settings.lookup, true);
  SetNetworkVersion(settings.network_version);
  if (settings.handshake_timeout_ms > 0)
    manager_options.SetIntOption(option_names::kHandshakeTimeout, settings.handshake_timeout_ms,
                                 true);
  if (settings.listen && settings.password)
    manager_options.SetConnectionPassword(
        EncryptedString(*settings.password, manager_options.GetCipher(), manager_options.GetKey()));
  RemoteStorage::Register();
  LogManager::Initialize();
  FileLog& log = LogManager::GetInstance()->GetNetworkLog();
  log.SetPath("C:\\netpeer-network.log");
  log.SetLevel(std::max(settings.log_level, 0));
  log.SetEnabled(settings.log_level >= 0);
  InitializeSockets();
  InitializeNetworkManager();
  IpNetwork* ip_network = IpNetwork::Acquire();
  Network& network = settings.local ? static_cast<Network&>(LocalNetwork::Instance()) : *ip_network;
  const int status = !settings.discovery.mode.empty() ? netpeer::RunDiscovery(settings.discovery)
                     : settings.listen
                         ? Listen(network, *GetNetworkManager(), settings.local, settings.serve)
                         : Connect(network, *GetNetworkManager(), settings);
  IpNetwork::Release();
  ReleaseNetworkManager();
  LogManager::Terminate();
  OptionsManager::Uninitialize();
  win::CoUninitialize();
  return status;
}
