/*
 * Receives discovery datagrams on a UDP port, answers requests and records the engines heard.
 * Start runs two threads: one blocks in recvfrom, the other waits for the cancel event and then
 * closes the socket, which gets the first out of its receive. A datagram passes from
 * WaitForBroadcasts through HandleDatagram, and for a request HandleRequest, to Record, which adds
 * the machine to the IpNetwork and sets the operation's event. The threads read the operation
 * handle under operation_mutex_. Open has to come before Start, as the receive uses the socket at
 * once.
 */
#include "engine/network/receive_broadcast_socket.h"

#include <algorithm>
#include <memory>

#include "engine/network/discovery_datagram.h"
#include "engine/network/ip_machine.h"
#include "engine/network/ip_network.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "platform/win/error.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/time/operating_system_info.h"

namespace {

// The heading of every datagram dumped to the network log: the block's class name and "::".
constexpr char kBlockPrefix[] = "MachineInfoCommandBlock::";

void DumpDatagram(const MachineInfoCommandBlock& block, const std::string& heading) {
  if (IsNetworkLogActive())
    block.Dump(GetNetworkLog(), heading);
}

}  // namespace

ReceiveBroadcastSocket::ReceiveBroadcastSocket(int udp_port, bool address_lookup)
    : udp_port_(udp_port) {
  // Without the lookup own_addresses_ stays empty, so IsOwnAddress matches nothing and this
  // machine's own broadcasts are handled like those of others.
  if (!address_lookup)
    return;
  // The version is passed as one raw character holding its low byte, not as digits: 0x0103 gives
  // the character with code 3, not "3".
  const std::string version_text(1, static_cast<char>(GetNetworkVersion() & 0xFF));
  IpMachine own(GetLocalComputerName(), version_text, OperatingSystemInfo());
  own_addresses_ = own.GetAddresses();
}

ReceiveBroadcastSocket::~ReceiveBroadcastSocket() {
  if (IsOpen())
    Close();
  // This cannot be left to the base destructor: the threads use members of this class, which are
  // gone by then.
  CancelExecution();
}

bool ReceiveBroadcastSocket::Open() {
  return OpenBoundBroadcastSocket(udp_port_);
}

bool ReceiveBroadcastSocket::Close() {
  NetworkLog(3, "ReceiveBroadcastSocket::Close");
  return CloseSocket();
}

void ReceiveBroadcastSocket::Start(win::HANDLE operation) {
  // The threads of an earlier Start end before the handle changes, so that none of them records a
  // machine under the new operation.
  JoinThreads();
  {
    std::lock_guard lock(operation_mutex_);
    operation_ = operation;
  }
  StartThread([this] { WaitForCancel(); });
  StartThread([this] { WaitForBroadcasts(); });
}

void ReceiveBroadcastSocket::CancelExecution() {
  // The mutex is taken only after the base call: a receive thread that is still in Record needs it
  // in GetOperation before it can finish.
  Socket::CancelExecution();
  std::lock_guard lock(operation_mutex_);
  operation_ = nullptr;
}

win::HANDLE ReceiveBroadcastSocket::GetOperation() {
  std::lock_guard lock(operation_mutex_);
  return operation_;
}

void ReceiveBroadcastSocket::WaitForCancel() {
  const win::DWORD woke = win::WaitForSingleObject(GetCancelEvent(), win::INFINITE);
  if (woke == win::WAIT_ABANDONED_0 || woke == win::WAIT_FAILED) {
    NetworkLog(0, "ReceiveBroadcastSocket::ExecuteWaitForCancel - error waiting for cancel event");
    return;
  }
  NetworkLog(3, "ReceiveBroadcastSocket::ExecuteWaitForCancel - cancel event was signalled");
  // Closing the socket ends the blocking receive.
  if (IsOpen())
    Close();
}

void ReceiveBroadcastSocket::WaitForBroadcasts() {
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kBroadcastBufferSize]);
  for (;;) {
    win::sockaddr_in from{};
    int from_length = sizeof from;
    const int received =
        win::recvfrom(GetSocket(), reinterpret_cast<char*>(buffer.get()), kBroadcastBufferSize, 0,
                      reinterpret_cast<win::sockaddr*>(&from), &from_length);
    // A result of 0 is an empty datagram, not the end of a stream, so only SOCKET_ERROR leaves the
    // loop.
    if (received == win::SOCKET_ERROR)
      break;
    // inet_ntoa returns a buffer that the next call on this thread overwrites, so the text is
    // copied into a string at once.
    const std::string sender = win::inet_ntoa(from.sin_addr);
    if (IsOwnAddress(sender)) {
      NetworkLog(2,
                 "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - discarding broadcast from %s",
                 sender.c_str());
      // The buffer was not handed over on this path, so the next receive reuses it.
      continue;
    }
    // The datagram's buffer goes with its block; the next one is received into a new one.
    HandleDatagram(buffer.release(), received, sender);
    buffer.reset(new std::uint8_t[kBroadcastBufferSize]);
  }
  // The error is kept first, because later calls on this thread can replace the last socket error.
  KeepSocketError();
  // A cancel closes the socket under the receive: whatever error that gave, it is the cancel.
  if (win::WaitForSingleObject(GetCancelEvent(), 0) == win::WAIT_OBJECT_0) {
    NetworkLog(2, "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - operation cancelled");
    return;
  }
  NetworkLog(0, "Failed to receive data");
  NetworkLog(2, "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - recvfrom failed error %i",
             static_cast<int>(GetLastError()));
}

void ReceiveBroadcastSocket::HandleDatagram(std::uint8_t* buffer,
                                            int length,
                                            const std::string& sender) {
  // Only the bytes that arrived are the datagram.
  ReceivedDatagram datagram = ReadDiscoveryDatagram(buffer, length);
  switch (datagram.check) {
    case DatagramCheck::kNoBlock:
      NetworkLog(2,
                 "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - failed to create command "
                 "block");
      return;
    case DatagramCheck::kOtherBlock:
      return;
    case DatagramCheck::kUnexpectedVersion:
      NetworkLog(2, "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - unexpected version ");
      return;
    case DatagramCheck::kRequest:
      DumpDatagram(*datagram.block, std::string(kBlockPrefix) + "receiving ");
      HandleRequest(*datagram.block, sender);
      return;
    case DatagramCheck::kReply:
      DumpDatagram(*datagram.block, std::string(kBlockPrefix) + "receiving ");
      Record(*datagram.block, sender);
      return;
  }
}

void ReceiveBroadcastSocket::HandleRequest(const MachineInfoCommandBlock& request,
                                           const std::string& sender) {
  // Two engines of the same side have nothing to migrate between them.
  const ExecutorRole executor = GetExecutorRole();
  const std::uint32_t role = request.GetRole();
  // A destination that hears kAskingRole, or a source that hears kServingRole, neither replies nor
  // records; a source that hears kAskingRole does both.
  if ((role == MachineInfoCommandBlock::kAskingRole && executor == ExecutorRole::kDestination) ||
      (role == MachineInfoCommandBlock::kServingRole && executor == ExecutorRole::kSource))
    return;
  // The result is not looked at: the requester is recorded even when the reply could not be sent.
  SendGetMachineInfoReply(sender);
  Record(request, sender);
}

bool ReceiveBroadcastSocket::SendGetMachineInfoReply(const std::string& address) {
  NetworkLog(2, "ReceiveBroadcastSocket::SendGetMachineInfoReply - Sending reply");
  const MachineInfoCommandBlock reply = MakeDiscoveryReply(GetExecutorRole());
  DumpDatagram(reply, kBlockPrefix);
  // The reply goes to udp_port_ and not to the port the request came from, because
  // SendBroadcastSocket sends from an unbound socket and the listener is the one bound to the
  // known port.
  const int sent = SendTo(reply.GetBuffer(), reply.GetLength(), udp_port_, address, 0);
  if (sent == reply.GetLength())
    return true;
  NetworkLog(0, "Failed to send machine info reply");
  NetworkTrace(2, "ReceiveBroadcastSocket::SendGetMachineInfoReply - SendTo failed error %i",
               static_cast<int>(GetLastError()));
  return false;
}

void ReceiveBroadcastSocket::Record(const MachineInfoCommandBlock& block,
                                    const std::string& sender) {
  if (IsCancelled())
    return;
  const win::HANDLE operation = GetOperation();
  IpNetwork* network = IpNetwork::GetInstance();
  if (!operation || !network)
    return;
  // The machine is added before the event is set, so that a thread woken by the event finds it
  // there.
  network->AddResult(operation, IpMachine::FromBlock(block, sender));
  win::SetEvent(operation);
}

bool ReceiveBroadcastSocket::IsOwnAddress(const std::string& address) const {
  // The comparison is of text, so it relies on own_addresses_ holding the dotted form that
  // inet_ntoa gives.
  return std::find(own_addresses_.begin(), own_addresses_.end(), address) != own_addresses_.end();
}
