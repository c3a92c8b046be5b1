/*
 * Opens the outgoing connection to a source and translates a refusal into an error for the client.
 * Initialize prepares the version and the sockets that Execute relies on. Execute writes the
 * answering machine into the caller's slot, and RefusedConnectionError later reads the reason from
 * that machine or from the socket error kept by Initialize.
 */
#include "engine/request/migration/client_connection_process.h"

#include <utility>

#include "engine/network/ip_machine.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/parameter_info.h"
#include "platform/net/winsock.h"
#include "platform/win/error.h"
#include "shared/time/operating_system_info.h"

namespace {

constexpr char kSocketError[] = "SocketError";

}  // namespace

// machine_ is a reference to the caller's slot, so the slot has to outlive this process.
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
  // Without an options manager the network version stays as it was.
  if (OptionsManager* options = OptionsManager::GetInstance())
    SetNetworkVersion(options->GetIntOption(option_names::kNetworkVersion));
  InitializeSockets();
  NetworkManager* manager = GetNetworkManager();
  if (!manager || !manager->CanBroadcast()) {
    socket_error_ = win::WSAGetLastError();
    return false;
  }
  return ExecStatusProcess::Initialize();
}

bool ClientConnectionProcess::Execute() {
  ExecStatusProcess::Execute();
  // Only the low byte of the version is sent, as a one-character string: 0x0102 would become the
  // single byte 0x02.
  const std::string version(1, static_cast<char>(GetNetworkVersion() & 0xFF));
  MachinePtr local(new IpMachine(GetLocalComputerName(), version, OperatingSystemInfo()));
  // Connect takes no separate address, so the source's address travels on the local machine
  // object.
  local->AddAddress(address_);
  const StatusPtr child = GetStatus()->CreateChildStatus(true);
  // An empty password becomes nullopt, which tells Connect that there is none.
  machine_ = GetNetworkManager()->Connect(
      local.get(), password_.empty() ? std::nullopt : std::optional<std::string>(password_),
      child.get());
  // The slot keeps a machine without a connection, so the caller can still ask it for the result.
  succeeded_ = machine_ && machine_->HasConnection();
  GetStatus()->SetFinished(true);
  return succeeded_;
}

void ClientConnectionProcess::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}

ParameterErrorInfo RefusedConnectionError(const Machine* machine, int socket_error) {
  const std::int32_t result = machine ? machine->GetConnectionResult() : 0;
  if (result == Machine::kIncorrectPassword)
    return ParameterErrorInfo(SystemError(win::ERROR_WRONG_PASSWORD));
  if (result == Machine::kPasswordRequired)
    return ParameterErrorInfo(SystemError(win::ERROR_INVALID_PASSWORD));
  // A result of 0 counts as none. With no machine and socket error 10050 the code is 10050; with
  // both 0 it is kConnectionLost.
  const std::int32_t code = result != 0         ? result
                            : socket_error != 0 ? socket_error
                                                : Machine::kConnectionLost;
  return ParameterErrorInfo(kSocketError, code, std::string(), nullptr);
}
