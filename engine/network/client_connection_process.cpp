/*
 * Connects to another machine as a process with a status. Initialize prepares the version and the
 * sockets and checks the network; Execute then makes the connection and stores the resulting
 * machine in the caller's slot.
 */
#include "engine/network/client_connection_process.h"

#include <utility>

#include "engine/network/ip_machine.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/net/winsock.h"
#include "shared/time/operating_system_info.h"

// The slot is kept by reference, so the caller's pointer must outlive this object.
ClientConnectionProcess::ClientConnectionProcess(const StatusPtr& status,
                                                 MachinePtr& machine,
                                                 std::string address,
                                                 std::string password)
    : ExecStatusProcess(3, status),
      machine_(machine),
      address_(std::move(address)),
      password_(std::move(password)) {}

ClientConnectionProcess::~ClientConnectionProcess() = default;

bool ClientConnectionProcess::Initialize() {
  if (OptionsManager* options = OptionsManager::GetInstance())
    SetNetworkVersion(options->GetIntOption(option_names::kNetworkVersion));
  InitializeSockets();
  NetworkManager* manager = GetNetworkManager();
  if (!manager || !manager->CanBroadcast()) {
    // Read at once, before another socket call on this thread can replace the error.
    socket_error_ = win::WSAGetLastError();
    return false;
  }
  return ExecStatusProcess::Initialize();
}

bool ClientConnectionProcess::Execute() {
  ExecStatusProcess::Execute();
  // The version travels as a single character holding its low byte, so 0x105 would be sent as 5.
  const std::string version(1, static_cast<char>(GetNetworkVersion() & 0xFF));
  MachinePtr local(new IpMachine(GetLocalComputerName(), version, OperatingSystemInfo()));
  local->AddAddress(address_);
  const StatusPtr child = GetStatus()->CreateChildStatus(true);
  machine_ = GetNetworkManager()->Connect(
      local.get(), password_.empty() ? std::nullopt : std::optional<std::string>(password_),
      child.get());
  // A machine alone is not success: a refused attempt also yields one, without a connection.
  succeeded_ = machine_ && machine_->HasConnection();
  // Set on failure too, so anyone watching the status sees the attempt end.
  GetStatus()->SetFinished(true);
  return succeeded_;
}

void ClientConnectionProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}
