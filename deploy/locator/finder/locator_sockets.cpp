/*
 * Runs the locator's exchange over UDP. The send socket's thread broadcasts requests; on each
 * receive socket one thread reads datagrams while a second waits for the cancel event and closes
 * the socket to end the reading. A datagram passes the own-address, validity, version and role
 * checks, is answered if it is a request, and reaches the callback as a machine record. The
 * network version and broadcast interval are shared by all sockets of the process.
 */
#include "deploy/locator/finder/locator_sockets.h"

#include <algorithm>
#include <atomic>

#include "deploy/locator/finder/locator_info_command_block.h"
#include "deploy/locator/finder/locator_log.h"
#include "deploy/locator/finder/machine_record.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/waitable.h"

namespace locator {
namespace {

constexpr int kBufferSize = 8192;

// Atomic because callers set these values while the socket threads read them.
std::atomic<std::int32_t> network_version{kDefaultLocatorNetworkVersion};
std::atomic<int> broadcast_interval{0};

}  // namespace

std::int32_t GetLocatorNetworkVersion() {
  return network_version.load();
}

void SetLocatorNetworkVersion(std::int32_t version) {
  network_version = version;
}

int GetBroadcastInterval() {
  return broadcast_interval.load();
}

void SetBroadcastInterval(int milliseconds) {
  broadcast_interval = milliseconds;
}

SendBroadcastSocket::SendBroadcastSocket(int udp_port) : udp_port_(udp_port) {}

SendBroadcastSocket::~SendBroadcastSocket() {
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
  // The captured pointer keeps the socket alive while the loop runs. shared_from_this needs an
  // owning shared_ptr, so a socket on the stack may be opened but not started.
  StartThread([self = shared_from_this()] { self->BroadcastLoop(); });
}

void SendBroadcastSocket::BroadcastLoop() {
  LocatorLog(0, "broadcasting...");
  // The send result is dropped, so a failed broadcast does not by itself end the loop. The
  // interval is passed as a function, not as a value fixed at the start.
  RepeatUntilCancelled([this] { SendGetMachineInfo(); }, [] { return GetBroadcastInterval(); });
}

bool SendBroadcastSocket::SendGetMachineInfo() {
  // Built anew for each broadcast, so it carries the current version and names. The typed zero
  // selects the request constructor; a plain 0 would convert equally well to the reply's bool and
  // be ambiguous.
  const LocatorInfoCommandBlock request(0, GetLocatorNetworkVersion(), kFinderRole,
                                        MachineRecord::Local(), std::uint32_t{0});
  if (SendTo(request.GetBuffer(), request.GetLength(), udp_port_, std::nullopt, 0) ==
      request.GetLength())
    return true;
  LocatorLog(2, "SendBroadcastSocket::SendGetMachineInfo - SendTo failed");
  LocatorLog(0, "Broadcast failed or was cancelled");
  return false;
}

// The own addresses are looked up once here, which spares the receive thread a host name lookup
// for each datagram.
ReceiveBroadcastSocket::ReceiveBroadcastSocket(std::uint32_t role,
                                               int udp_port,
                                               bool install_needed,
                                               FinderCallback* callback)
    : role_(role),
      udp_port_(udp_port),
      install_needed_(install_needed),
      callback_(callback),
      own_addresses_(MachineRecord::Local().GetAddresses()) {}

ReceiveBroadcastSocket::~ReceiveBroadcastSocket() {
  if (IsOpen())
    Close();
  CancelExecution();
}

bool ReceiveBroadcastSocket::Open() {
  return OpenBoundBroadcastSocket(udp_port_);
}

bool ReceiveBroadcastSocket::Close() {
  LocatorLog(3, "ReceiveBroadcastSocket::Close");
  return CloseSocket();
}

void ReceiveBroadcastSocket::Start(win::HANDLE) {
  JoinThreads();
  // Both threads are needed: recvfrom blocks without a timeout, so the first thread has to close
  // the socket to wake the second.
  StartThread([self = shared_from_this()] { self->ExecuteWaitForCancel(); });
  StartThread([self = shared_from_this()] { self->ExecuteWaitForBroadcasts(); });
}

void ReceiveBroadcastSocket::ExecuteWaitForCancel() {
  const win::DWORD woke = win::WaitForSingleObject(GetCancelEvent(), win::INFINITE);
  if (woke == win::WAIT_ABANDONED_0 || woke == win::WAIT_FAILED) {
    LocatorLog(0, "ReceiveBroadcastSocket::ExecuteWaitForCancel - error waiting for cancel event");
    return;
  }
  LocatorLog(3, "ReceiveBroadcastSocket::ExecuteWaitForCancel - cancel event was signalled");
  // Makes the pending recvfrom fail, which ends the receive loop.
  if (IsOpen())
    Close();
}

void ReceiveBroadcastSocket::ExecuteWaitForBroadcasts() {
  for (;;) {
    LocatorLog(3, "Attempting to receive another broadcast");
    // A new buffer for each datagram, because HandleDatagram hands it to a block that takes it
    // over. The paths that do not get that far delete it themselves.
    auto* buffer = new std::uint8_t[kBufferSize];
    win::sockaddr_in from{};
    int from_length = sizeof from;
    const int received = win::recvfrom(GetSocket(), reinterpret_cast<char*>(buffer), kBufferSize, 0,
                                       reinterpret_cast<win::sockaddr*>(&from), &from_length);
    if (received == win::SOCKET_ERROR) {
      delete[] buffer;
      break;
    }
    // Copied at once, since inet_ntoa returns a buffer that its next call on this thread
    // overwrites.
    const std::string sender = win::inet_ntoa(from.sin_addr);
    // Broadcasts can come back to the machine that sent them. Comparing addresses also means that
    // a finder and a waiter on the same machine do not report each other.
    if (std::find(own_addresses_.begin(), own_addresses_.end(), sender) != own_addresses_.end()) {
      delete[] buffer;
      LocatorLog(2,
                 "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - discarding broadcast from %s",
                 sender.c_str());
      continue;
    }
    HandleDatagram(buffer, received, sender);
  }
  KeepSocketError();
  // A zero timeout only tests the event: it tells a socket closed by cancelling from a real
  // receive failure.
  if (win::WaitForSingleObject(GetCancelEvent(), 0) == win::WAIT_OBJECT_0) {
    LocatorLog(2, "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - operation cancelled");
    return;
  }
  LocatorLog(0, "Failed to receive data");
  LocatorLog(2, "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - recvfrom failed error %i",
             static_cast<int>(GetLastError()));
}

void ReceiveBroadcastSocket::HandleDatagram(std::uint8_t* buffer,
                                            int length,
                                            const std::string& sender) {
  // Only the bytes received are the datagram: its texts must end inside them.
  const LocatorInfoCommandBlock block(buffer, length);
  if (!block.IsValid()) {
    LocatorLog(2,
               "ReceiveBroadcastSocket::ExecuteWaitForBroadcasts - failed to create command "
               "block");
    return;
  }
  // Machines set to another network version are ignored without a log line or an answer.
  if (block.GetNetworkVersion() != GetLocatorNetworkVersion())
    return;
  auto machine = std::make_unique<MachineRecord>(block.GetMachine());
  machine->AddAddress(sender);
  // Replies are delivered but never answered; otherwise two machines could go on answering each
  // other.
  if (block.GetKind() == kReplyKind) {
    machine->SetInstallNeeded(block.IsInstallNeeded());
    Deliver(std::move(machine));
    return;
  }
  // A finder answers waiters and a waiter finders.
  const std::uint32_t role = block.GetRole();
  // A waiter (1) that hears a finder's request (0) goes on to reply; a finder that hears another
  // finder (0 and 0) stops here.
  if (!((role == kFinderRole && role_ == kWaiterRole) ||
        (role == kWaiterRole && role_ == kFinderRole)))
    return;
  // Sent before the delivery, so the other machine does not wait for the callback to finish.
  SendGetMachineInfoReply(sender);
  Deliver(std::move(machine));
}

bool ReceiveBroadcastSocket::SendGetMachineInfoReply(const std::string& address) {
  LocatorLog(2, "ReceiveBroadcastSocket::SendGetMachineInfoReply - Sending reply");
  const LocatorInfoCommandBlock reply(0, GetLocatorNetworkVersion(), role_, MachineRecord::Local(),
                                      install_needed_);
  // Goes to the common port, where the other side's receive socket is bound, not to the port the
  // request came from. Both machines must therefore use the same port number.
  if (SendTo(reply.GetBuffer(), reply.GetLength(), udp_port_, address, 0) == reply.GetLength())
    return true;
  LocatorLog(0, "Failed to send machine info reply");
  LocatorLog(2, "ReceiveBroadcastSocket::SendGetMachineInfoReply - SendTo failed error %i",
             static_cast<int>(GetLastError()));
  return false;
}

void ReceiveBroadcastSocket::Deliver(std::unique_ptr<MachineRecord> machine) {
  // The callback runs on this receive thread, so COM is initialized around the call and released
  // after it. A finder's repeated requests deliver the same machine again each time; dropping
  // duplicates is left to the callback.
  win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED);
  // After a cancel the record is simply destroyed with the parameter.
  if (!IsCancelled() && callback_)
    callback_->OnMachineFound(std::move(machine));
  win::CoUninitialize();
}

}  // namespace locator
