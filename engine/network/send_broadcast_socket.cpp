/*
 * Repeats the discovery request as a UDP broadcast on one thread until cancelled, with a delay
 * between attempts that is read from the options once, at construction, so that a later change of
 * the option reaches only new objects.
 */
#include "engine/network/send_broadcast_socket.h"

#include "engine/network/discovery_datagram.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_log.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/win/error.h"
#include "platform/win/waitable.h"

namespace {

int ReadDelay() {
  OptionsManager* options = OptionsManager::GetInstance();
  const int delay = options ? options->GetIntOption(option_names::kBroadcastAttemptDelay) : 0;
  // A missing options manager gives 0 and a negative option is raised to 0: -5 becomes 0, while
  // 250 stays 250.
  return delay > 0 ? delay : 0;
}

}  // namespace

SendBroadcastSocket::SendBroadcastSocket(int udp_port) : udp_port_(udp_port), delay_(ReadDelay()) {}

SendBroadcastSocket::~SendBroadcastSocket() {
  // The thread ends first, so that no send meets the closed socket.
  CancelExecution();
  Close();
}

bool SendBroadcastSocket::Open() {
  return CreateBroadcastSocket();
}

bool SendBroadcastSocket::Close() {
  return CloseSocket();
}

void SendBroadcastSocket::Start(win::HANDLE) {
  JoinThreads();
  StartThread([this] { Broadcast(); });
}

void SendBroadcastSocket::Broadcast() {
  NetworkLog(0, "broadcasting...");
  // The result of each send is dropped here, so a failed attempt is logged by SendGetMachineInfo
  // but does not itself end the repetition.
  RepeatUntilCancelled([this] { SendGetMachineInfo(); }, [this] { return delay_; });
}

bool SendBroadcastSocket::SendGetMachineInfo() {
  const MachineInfoCommandBlock request = MakeDiscoveryRequest();
  if (IsNetworkLogActive())
    request.Dump(
        GetNetworkLog(),
        MachineInfoCommandBlock::GetClassLogPrefix("MachineInfoCommandBlock") + "sending ");
  const int sent = SendTo(request.GetBuffer(), request.GetLength(), udp_port_, std::nullopt, 0);
  if (sent == request.GetLength())
    return true;
  NetworkLog(2, "SendBroadcastSocket::SendGetMachineInfo - SendTo failed");
  NetworkLog(0, "Broadcast failed or was cancelled");
  return false;
}
