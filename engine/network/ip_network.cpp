/*
 * Runs each network operation as a handle event with a completion thread. A start method registers
 * the handle with its caller and cancel events, opens the sockets or the connection and returns
 * the handle, while the thread waits for the handle or the cancel event. Handshake outcomes arrive
 * in OnMachineInfo, which finds their operation through connection_handles_; whoever removes that
 * entry first, under the mutex, settles the outcome. Retired connections and listeners are parked
 * in pending_ and destroyed later. CancelOperation joins the thread and drops the handle's
 * records, so it is called for finished operations too.
 */
#include "engine/network/ip_network.h"

#include <optional>
#include <string>

#include "engine/network/command_block.h"
#include "engine/network/ip_machine.h"
#include "engine/network/joinable_thread.h"
#include "engine/network/listener_socket.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "engine/network/network_manager.h"
#include "engine/network/network_settings.h"
#include "engine/network/receive_broadcast_socket.h"
#include "engine/network/send_broadcast_socket.h"
#include "engine/network/tcp_connection.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "platform/win/error.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace {

// `users` counts the Acquire calls not yet matched by a Release; under the mutex, `network` is set
// exactly while that count is above zero.
struct IpNetworkGlobals {
  std::mutex mutex;
  int users = 0;
  std::unique_ptr<IpNetwork> network;
};

// Allocated once and never deleted, so the mutex still exists for code that runs during static
// destruction.
IpNetworkGlobals& Globals() {
  static auto* globals = new IpNetworkGlobals;
  return *globals;
}

// A machine without a name, whose result code is the whole message: this is how failures and
// refusals travel the same way as found machines.
MachinePtr EmptyMachine(std::int32_t result) {
  return MachinePtr(new Machine(std::string(), std::string(), OperatingSystemInfo(), result));
}

// The wait before listening again after `wrong` wrong passwords in a row: 250 ms, doubled for
// each further one, at most 4 s.
win::DWORD WrongPasswordDelay(int wrong) {
  constexpr win::DWORD kFirstDelayMs = 250;
  constexpr win::DWORD kLongestDelayMs = 4000;
  // Capping the doublings keeps the shift small however long the run: `wrong` 3 gives 2 doublings
  // and 1000 ms, while 5 and 50 both give 4 doublings and 4000 ms. `wrong` must be at least 1,
  // because 0 would shift by a negative count.
  const int doublings = wrong - 1 < 4 ? wrong - 1 : 4;
  const win::DWORD delay = kFirstDelayMs << doublings;
  return delay < kLongestDelayMs ? delay : kLongestDelayMs;
}

// The machine a handshake block describes, with the peer's address of `connection`.
MachinePtr MachineFrom(const MachineInfoCommandBlock& block, TcpConnection* connection) {
  return IpMachine::FromBlock(block, connection ? connection->GetPeerAddress() : std::string());
}

}  // namespace

IpNetwork* IpNetwork::Acquire() {
  IpNetworkGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  // Counting and creating under one lock keeps two first users from each making a network. The
  // constructor must not call Acquire or GetInstance, since the mutex is not recursive.
  if (globals.users++ == 0)
    globals.network.reset(new IpNetwork);
  return globals.network.get();
}

void IpNetwork::Release() {
  // Declared outside the locked scope so that the network is destroyed after the mutex is
  // released. Its destructor joins threads, and a thread calling GetInstance meanwhile would
  // deadlock if the mutex were still held; it gets null instead.
  std::unique_ptr<IpNetwork> released;
  IpNetworkGlobals& globals = Globals();
  {
    std::lock_guard lock(globals.mutex);
    // A Release without a matching Acquire changes nothing, so the count cannot go negative.
    if (globals.users == 0)
      return;
    if (--globals.users == 0)
      released = std::move(globals.network);
  }
}

IpNetwork* IpNetwork::GetInstance() {
  IpNetworkGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  return globals.network.get();
}

// The protocol is given the address of callback_, which is declared before it and therefore is
// constructed earlier and destroyed later.
IpNetwork::IpNetwork() : callback_(this), protocol_(this, &callback_) {}

IpNetwork::~IpNetwork() {
  // Sockets of operations nobody cancelled end with their threads first.
  std::multimap<win::HANDLE, std::unique_ptr<Socket>> sockets;
  {
    std::lock_guard lock(mutex_);
    // Swapped out under the lock and destroyed outside it, so that ending a socket never waits
    // while holding the mutex the completion threads need.
    sockets.swap(sockets_);
  }
  sockets.clear();
  // Joining the slots is enough, because StartOperation joins a slot's old thread before it puts a
  // new one there. The mutex is not held here, since a completion thread takes it on its way out.
  for (std::shared_ptr<JoinableThread>& slot : slots_) {
    if (slot)
      slot->Join();
  }
  std::lock_guard lock(mutex_);
  threads_.clear();
  // The protocol gives up its raw connection pointer before owned_ destroys the connections.
  protocol_.UseConnection(nullptr);
  listeners_.clear();
  connections_.clear();
  connection_handles_.clear();
  owned_.clear();
  pending_.clear();
}

int IpNetwork::GetUdpPort() {
  return GetNetworkSettings().GetUdpPort();
}

int IpNetwork::GetTcpPort() {
  return GetNetworkSettings().GetTcpPort();
}

void IpNetwork::AddResult(win::HANDLE handle, const MachinePtr& machine) {
  if (GetNetworkLogLevel() == 3)
    NetworkLog(3, "IpNetwork::AddResult - adding machine %s, for event %i",
               machine->GetName().c_str(),
               static_cast<int>(reinterpret_cast<std::intptr_t>(handle)));
  if (NetworkManager* manager = GetNetworkManager())
    manager->AddResult(handle, machine);
}

void IpNetwork::AddConnectionResult(win::HANDLE handle, const MachinePtr& machine) {
  if (NetworkManager* manager = GetNetworkManager())
    manager->AddConnectionResult(handle, machine);
}

void IpNetwork::ReturnConnectionError(win::HANDLE handle, std::int32_t code) {
  MachinePtr machine = EmptyMachine(code);
  if (GetNetworkLogLevel() == 3)
    NetworkLog(3, "IpNetwork::ReturnConnectionError - adding machine %s, for event %i",
               machine->GetName().c_str(),
               static_cast<int>(reinterpret_cast<std::intptr_t>(handle)));
  AddConnectionResult(handle, machine);
}

void IpNetwork::ReturnSocketError(win::HANDLE handle, std::int32_t code) {
  AddResult(handle, EmptyMachine(code));
}

// Gives null once CancelOperation has dropped the handle; Signal accepts that null and does
// nothing.
win::HANDLE IpNetwork::CallerOf(win::HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto found = callers_.find(handle);
  return found == callers_.end() ? nullptr : found->second;
}

// The event belongs to cancels_. A completion thread may keep the returned value for its whole
// run, because CancelOperation joins the thread before it erases the entry.
win::HANDLE IpNetwork::CancelOf(win::HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto found = cancels_.find(handle);
  return found == cancels_.end() ? nullptr : found->second->Get();
}

void IpNetwork::Signal(win::HANDLE event) {
  if (event)
    win::SetEvent(event);
}

void IpNetwork::DeletePending() {
  std::vector<std::unique_ptr<mfc::CAsyncSocket>> pending;
  {
    std::lock_guard lock(mutex_);
    // The swap lets the destructors run as `pending` leaves the function, with the mutex already
    // released, so one that leads back into this object cannot lock it twice.
    pending.swap(pending_);
  }
}

void IpNetwork::RetireConnection(Connection* connection) {
  auto owned = owned_.find(connection);
  // A null pointer, or a connection already handed to an outcome machine, is not in owned_ and is
  // left alone, so callers need not check first.
  if (owned == owned_.end())
    return;
  pending_.push_back(std::move(owned->second));
  owned_.erase(owned);
}

// The caller holds the lock. The two maps mirror each other, and the reverse entry goes first
// because its key is read from the forward one.
void IpNetwork::EraseConnectionEntries(win::HANDLE handle) {
  auto found = connections_.find(handle);
  if (found == connections_.end())
    return;
  connection_handles_.erase(found->second);
  connections_.erase(found);
}

win::HANDLE IpNetwork::StartOperation(const char* name,
                                      win::HANDLE caller,
                                      Slot slot,
                                      void (IpNetwork::*completion)(win::HANDLE)) {
  NetworkLog(3, "%s", name);
  DeletePending();
  auto event = std::make_unique<OwnedEvent>();
  const win::HANDLE handle = event->Get();
  {
    std::lock_guard lock(mutex_);
    // All three records are in place before the thread exists, because the completion looks up its
    // cancel and caller events by handle at the start and would otherwise find null.
    handles_[handle] = std::move(event);
    callers_[handle] = caller;
    cancels_[handle] = std::make_unique<OwnedEvent>();
  }
  std::shared_ptr<JoinableThread> previous;
  {
    std::lock_guard lock(mutex_);
    // The shared pointer is copied under the lock and joined outside it, since the ending thread
    // may need the mutex. An operation still running in this slot holds up the new one: a second
    // FindConnectableMachines waits here until the first is cancelled.
    previous = slots_[slot];
  }
  if (previous)
    previous->Join();
  auto thread =
      std::make_shared<JoinableThread>([this, completion, handle] { (this->*completion)(handle); });
  std::lock_guard lock(mutex_);
  // The slot's reference serves the next start and the destructor; the handle's reference serves
  // CancelOperation, which drops it.
  slots_[slot] = thread;
  threads_[handle] = thread;
  return handle;
}

void IpNetwork::AddSocket(win::HANDLE handle, std::unique_ptr<Socket> socket) {
  std::lock_guard lock(mutex_);
  sockets_.emplace(handle, std::move(socket));
}

int IpNetwork::WaitForFirstResponse(win::HANDLE handle) {
  NetworkLog(3, "IpNetwork::WaitForResponse");
  // With discovery switched off this is not an error: 0 lets the operation go on without sockets,
  // and it then lasts until it is cancelled.
  if (!GetNetworkSettings().DiscoversMachines())
    return 0;
  OptionsManager* options = OptionsManager::GetInstance();
  const bool lookup = options && options->GetBoolOption(option_names::kEnableIPAddressLookup);
  auto socket = std::make_unique<ReceiveBroadcastSocket>(GetUdpPort(), lookup);
  if (!socket->Open()) {
    NetworkLog(0,
               "IpNetwork::WaitForFirstResponse - opening the socket to receive broadcasts "
               "failed");
    return static_cast<int>(socket->GetLastError());
  }
  // The raw pointer is taken before ownership moves to sockets_. Registering comes before Start,
  // so that a running socket can be found by CancelOperation.
  Socket* started = socket.get();
  AddSocket(handle, std::move(socket));
  started->Start(handle);
  return 0;
}

int IpNetwork::LookForMachinesOnNetwork(win::HANDLE handle) {
  NetworkLog(3, "IpNetwork::LookForMachinesOnNetwork");
  if (!GetNetworkSettings().DiscoversMachines())
    return 0;
  auto socket = std::make_unique<SendBroadcastSocket>(GetUdpPort());
  if (!socket->Open()) {
    NetworkLog(0, "IpNetwork::LookForMachinesOnNetwork - opening the socket to broadcast failed");
    return static_cast<int>(socket->GetLastError());
  }
  Socket* started = socket.get();
  AddSocket(handle, std::move(socket));
  started->Start(handle);
  return 0;
}

win::HANDLE IpNetwork::StartDiscovery(const char* name,
                                      win::HANDLE caller,
                                      Slot slot,
                                      void (IpNetwork::*completion)(win::HANDLE),
                                      bool broadcast) {
  const win::HANDLE handle = StartOperation(name, caller, slot, completion);
  // The receive socket is opened before anything is broadcast, so that quick answers already find
  // a listener. A failure here also skips the broadcast.
  int error = WaitForFirstResponse(handle);
  if (error == 0 && broadcast)
    error = LookForMachinesOnNetwork(handle);
  if (error != 0) {
    // The operation is over: its one result says why.
    ReturnSocketError(handle, error);
    // Ends the completion thread, which would otherwise wait for machines that cannot come, and
    // closes a receive socket that did start when only the broadcast failed.
    CancelOperation(handle);
    // The cancellation has dropped the handle's caller entry, so the parameter is signalled
    // directly; CallerOf would give null by now.
    Signal(caller);
  }
  return handle;
}

win::HANDLE IpNetwork::FindFirstConnectableMachine(win::HANDLE caller) {
  return StartDiscovery("IpNetwork::FindFirstConnectableMachine", caller, kFindFirst,
                        &IpNetwork::FindFirstConnectableMachineCompletion, true);
}

win::HANDLE IpNetwork::FindConnectableMachines(win::HANDLE caller) {
  return StartDiscovery("IpNetwork::FindConnectableMachines", caller, kFindAll,
                        &IpNetwork::FindConnectableMachinesCompletion, true);
}

win::HANDLE IpNetwork::WaitForConnectableMachines(win::HANDLE caller) {
  return StartDiscovery("IpNetwork::WaitForConnectableMachines", caller, kWaitForMachines,
                        &IpNetwork::WaitForConnectableMachinesCompletion, false);
}

void IpNetwork::FindFirstConnectableMachineCompletion(win::HANDLE handle) {
  RelayFoundMachines(handle, false,
                     "IpNetwork::FindFirstConnectableMachineCompletion - operation completed",
                     "IpNetwork::FindFirstConnectableMachineCompletion - operation cancelled");
}

void IpNetwork::FindConnectableMachinesCompletion(win::HANDLE handle) {
  RelayFoundMachines(handle, true,
                     "IpNetwork::FindConnectableMachinesCompletion - operation completed",
                     "IpNetwork::FindConnectableMachinesCompletion - operation cancelled");
}

void IpNetwork::WaitForConnectableMachinesCompletion(win::HANDLE handle) {
  RelayFoundMachines(handle, true,
                     "IpNetwork::WaitForConnectableMachinesCompletion - operation completed",
                     "IpNetwork::WaitForConnectableMachinesCompletion - operation cancelled");
}

void IpNetwork::RelayFoundMachines(win::HANDLE handle,
                                   bool every,
                                   const char* completed,
                                   const char* cancelled) {
  InitializeSockets();
  // The cancel event comes first because the wait reports the lowest signalled index: when both
  // are set, cancellation wins. Any return other than index 1 counts as cancelled, including a
  // failed wait, so the loop below cannot spin on an error.
  const win::HANDLE waits[] = {CancelOf(handle), handle};
  const win::HANDLE caller = CallerOf(handle);
  for (;;) {
    if (win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE) !=
        win::WAIT_OBJECT_0 + 1) {
      NetworkLog(3, "%s", cancelled);
      return;
    }
    NetworkLog(3, "%s", completed);
    Signal(caller);
    // For the find-first operation the thread ends after one signal. Its sockets stay registered
    // until CancelOperation, but later machines no longer wake the caller.
    if (!every)
      return;
  }
}

bool IpNetwork::CanBroadcast() {
  // When probing is switched off broadcasting is assumed to work. Otherwise a temporary socket is
  // opened just for the test and goes away on return.
  if (!GetNetworkSettings().ProbesBroadcast())
    return true;
  SendBroadcastSocket socket(GetUdpPort());
  return socket.Open();
}

win::HANDLE IpNetwork::Connect(Machine* machine, win::HANDLE caller) {
  protocol_.SetState(MachineInfoProtocol::kConnecting);
  const win::HANDLE handle =
      StartOperation("IpNetwork::Connect", caller, kConnectSlot, &IpNetwork::ConnectCompletion);
  auto connection = std::make_unique<TcpClientConnection>();
  TcpClientConnection* client = connection.get();
  {
    std::lock_guard lock(mutex_);
    // Registered before Open is called, because Open receives the handle and the completion thread
    // looks the connection up as soon as that handle is signalled. The thread is already running,
    // but touches no connection before one of its events is set.
    connections_[handle] = client;
    connection_handles_[client] = handle;
    owned_[client] = std::move(connection);
  }
  const std::string address = machine ? machine->GetAddress() : std::string();
  const bool created = client->Create(0, win::SOCK_STREAM, mfc::kAllSocketEvents);
  if (created && client->Open(address.c_str(), static_cast<win::UINT>(GetTcpPort()), handle))
    return handle;
  // A failed Create leaves its code as the calling thread's last Windows Sockets error, while a
  // failed Open is asked of the connection. The handle's records remain until CancelOperation.
  const int error = created ? client->GetSocketError() : win::WSAGetLastError();
  ReturnConnectionError(handle, error);
  Signal(caller);
  return handle;
}

void IpNetwork::ConnectCompletion(win::HANDLE handle) {
  InitializeSockets();
  const win::HANDLE waits[] = {CancelOf(handle), handle};
  const win::DWORD woke = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
  TcpConnection* connection = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(handle);
    connection = found == connections_.end() ? nullptr : found->second;
  }
  // A cancelled connect stores no outcome and signals nobody; the connection is only retired.
  if (woke != win::WAIT_OBJECT_0 + 1) {
    NetworkLog(3, "IpNetwork::WaitForClientOpenCompletion - operation cancelled");
    std::lock_guard lock(mutex_);
    EraseConnectionEntries(handle);
    RetireConnection(connection);
    return;
  }
  if (connection && connection->IsConnected()) {
    protocol_.UseConnection(connection);
    std::optional<std::string> password;
    if (NetworkManager* manager = GetNetworkManager())
      password = manager->GetPassword(CallerOf(handle));
    // A request that went out is awaited on this same thread, so that CancelOperation's join
    // covers the handshake as well. If it could not be sent, control falls through to the error
    // outcome below.
    if (protocol_.RequestConnection(password)) {
      WaitForHandshake(handle);
      return;
    }
  }
  // Nothing more will arrive for this operation: it ends here with the connection's error.
  const int error = connection && connection->GetSocketError() != 0 ? connection->GetSocketError()
                                                                    : win::WSAENOTCONN;
  {
    std::lock_guard lock(mutex_);
    // Removing the entries before the outcome is stored makes OnMachineInfo ignore a late reply,
    // so it cannot add a second outcome.
    EraseConnectionEntries(handle);
    RetireConnection(connection);
  }
  ReturnConnectionError(handle, error);
  Signal(CallerOf(handle));
}

void IpNetwork::WaitForHandshake(win::HANDLE handle) {
  const win::HANDLE cancel = CancelOf(handle);
  const win::DWORD started = win::GetTickCount();
  const win::DWORD limit = static_cast<win::DWORD>(GetNetworkSettings().GetHandshakeTimeout());
  for (;;) {
    // The wait on the cancel event doubles as the pause between polls, so a stored reply is
    // noticed within about 20 ms and a cancellation at once.
    if (win::WaitForSingleObject(cancel, 20) == win::WAIT_OBJECT_0)
      return;
    TcpConnection* connection = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto found = connections_.find(handle);
      // The reply arrived: the handshake's outcome is stored.
      if (found == connections_.end())
        return;
      // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
      // 32 ms.
      if (win::GetTickCount() - started < limit)
        continue;
      connection = found->second;
      EraseConnectionEntries(handle);
      // Closing and retiring happen under the same lock that found the entry, so OnMachineInfo
      // cannot hand the connection to a machine in between.
      connection->Close();
      RetireConnection(connection);
    }
    NetworkLog(0, "IpNetwork::Connect - no answer to the connection request, closing connection");
    // Done after the locked scope, because CallerOf takes the mutex itself.
    ReturnConnectionError(handle, Machine::kConnectionLost);
    Signal(CallerOf(handle));
    return;
  }
}

win::HANDLE IpNetwork::WaitForConnection(win::HANDLE caller) {
  InitializeSockets();
  const win::HANDLE handle = StartOperation("IpNetwork::WaitForConnection", caller, kWaitSlot,
                                            &IpNetwork::WaitForClientOpenCompletion);
  auto connection = std::make_unique<TcpServerConnection>();
  TcpServerConnection* server = connection.get();
  auto listener = std::make_unique<ListenerSocket>(server, static_cast<win::UINT>(GetTcpPort()));
  ListenerSocket* listening = listener.get();
  {
    // Ownership of both sockets is recorded before listening starts, so a client that connects at
    // once finds the operation complete in the tables.
    std::lock_guard lock(mutex_);
    connections_[handle] = server;
    connection_handles_[server] = handle;
    owned_[server] = std::move(connection);
    listeners_[handle] = std::move(listener);
  }
  // The protocol gets its state and its connection before Listen, so that the first client's
  // request meets a session that is ready for it.
  protocol_.SetState(MachineInfoProtocol::kListening);
  protocol_.UseConnection(server);
  protocol_.Advertise();
  if (!listening->Listen(handle)) {
    // Nobody can connect: the operation ends at once with the listening socket's error.
    const int error = win::WSAGetLastError();
    NetworkLog(0, "IpNetwork::WaitForConnection - listening failed, error %i", error);
    {
      std::lock_guard lock(mutex_);
      // The listener stays in listeners_ here; the completion thread moves it to pending_ when it
      // wakes.
      EraseConnectionEntries(handle);
      RetireConnection(server);
    }
    ReturnConnectionError(handle, error != 0 ? error : win::WSAEADDRINUSE);
    CloseProtocolSession();
    Signal(caller);
  }
  return handle;
}

void IpNetwork::CloseProtocolSession() {
  protocol_.SetState(MachineInfoProtocol::kEnded);
  protocol_.CompleteAndCancel();
}

void IpNetwork::WaitForClientOpenCompletion(win::HANDLE handle) {
  InitializeSockets();
  const win::HANDLE waits[] = {CancelOf(handle), handle};
  const win::DWORD woke = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
  TcpConnection* connection = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto listener = listeners_.find(handle);
    if (listener != listeners_.end()) {
      // One client or a cancellation ends the listening either way. The listener is parked instead
      // of destroyed because it may still be inside the notification that set the handle.
      pending_.push_back(std::move(listener->second));
      listeners_.erase(listener);
    }
    auto found = connections_.find(handle);
    if (found != connections_.end()) {
      connection = found->second;
      // The forward entry alone is removed. The one in connection_handles_ must stay, because
      // OnMachineInfo needs it to match the client's request to this operation.
      connections_.erase(found);
    }
  }
  if (woke != win::WAIT_OBJECT_0 + 1) {
    NetworkLog(3, "IpNetwork::WaitForClientOpenCompletion - operation cancelled");
    {
      std::lock_guard lock(mutex_);
      if (connection)
        connection_handles_.erase(connection);
      RetireConnection(connection);
    }
    CloseProtocolSession();
    return;
  }
  bool decided = false;
  if (connection) {
    // The client's request may have been answered before this thread woke.
    std::lock_guard lock(mutex_);
    // A missing entry means OnMachineInfo has already settled the request, and the connection may
    // by then belong to an outcome machine or be retired. That is why `decided` is tested before
    // IsConnected below.
    decided = !connection_handles_.count(connection);
  }
  if (connection && (decided || connection->IsConnected())) {
    protocol_.SetState(MachineInfoProtocol::kConnecting);
    AwaitClientHandshake(handle, connection);
    return;
  }
  // Reached when the handle was signalled without a usable connection: the operation ends with an
  // error outcome and the protocol session is closed.
  const int error = connection ? connection->GetSocketError() : win::WSAENOTCONN;
  {
    std::lock_guard lock(mutex_);
    if (connection)
      connection_handles_.erase(connection);
    RetireConnection(connection);
  }
  ReturnConnectionError(handle, error);
  Signal(CallerOf(handle));
  CloseProtocolSession();
}

void IpNetwork::AwaitClientHandshake(win::HANDLE handle, TcpConnection* connection) {
  const win::HANDLE cancel = CancelOf(handle);
  const win::DWORD started = win::GetTickCount();
  const win::DWORD limit = static_cast<win::DWORD>(GetNetworkSettings().GetHandshakeTimeout());
  for (;;) {
    if (win::WaitForSingleObject(cancel, 20) == win::WAIT_OBJECT_0)
      return;
    MachinePtr refusal;
    win::DWORD delay = 0;
    bool dropped = false;
    {
      std::lock_guard lock(mutex_);
      // The pointer serves only as a key here. While the entry exists the connection is still
      // owned by this object and may be closed; once the entry is gone the pointer must not be
      // followed.
      if (!connection_handles_.count(connection)) {
        // The handshake ended; a refusal after a wrong password is told once the delay passed.
        auto held = held_refusals_.find(handle);
        if (held == held_refusals_.end())
          return;
        refusal = held->second.machine;
        delay = held->second.delay;
        held_refusals_.erase(held);
      } else if (win::GetTickCount() - started >= limit) {
        // The client never completed its introduction: the listening starts afresh.
        connection_handles_.erase(connection);
        // Entry removal, close and retirement share one lock with the check above, so a request
        // arriving at this moment either wins completely or is ignored.
        connection->Close();
        RetireConnection(connection);
        refusal = EmptyMachine(Machine::kConnectionLost);
        dropped = true;
      } else {
        continue;
      }
    }
    if (dropped) {
      NetworkLog(0, "IpNetwork::WaitForConnection - no connection request, closing connection");
      CloseProtocolSession();
    } else if (win::WaitForSingleObject(cancel, delay) == win::WAIT_OBJECT_0) {
      // Cancelled during the delay: the refusal has already left held_refusals_ and is dropped
      // without being told.
      return;
    }
    AddConnectionResult(handle, refusal);
    Signal(CallerOf(handle));
    return;
  }
}

void IpNetwork::MachineInfoCallback::OnReceiveCommandBlock(CommandBlock* block,
                                                           Connection* connection) {
  MachineInfoCommandBlock info(block->GetBuffer(), block->GetLength(), false);
  network_->OnMachineInfo(info, connection);
}

void IpNetwork::OnMachineInfo(MachineInfoCommandBlock& block, Connection* connection) {
  // A request means this side was listening, a reply means it was connecting; the two sides clean
  // up different table entries below.
  const bool request = block.GetKind() == kRequestKind;
  if (!request && block.GetKind() != kReplyKind)
    return;
  win::HANDLE handle = nullptr;
  MachinePtr outcome;
  std::unique_ptr<TcpConnection> deleted_now;
  {
    std::lock_guard lock(mutex_);
    auto found = connection_handles_.find(connection);
    // No entry means the operation was already decided, timed out or cancelled. Ignoring the block
    // here is what limits a connection to one outcome.
    if (found == connection_handles_.end())
      return;
    handle = found->second;
    if (request) {
      // The forward entry in connections_ is left, because the listening side's thread may not
      // have woken yet and must still find the connection to see that it was decided.
      connection_handles_.erase(found);
    } else {
      // Losing the forward entry is the sign by which WaitForHandshake knows that the reply came.
      EraseConnectionEntries(handle);
    }
    auto owned = owned_.find(connection);
    TcpConnection* tcp = owned == owned_.end() ? nullptr : owned->second.get();
    if (block.IsAcceptance()) {
      outcome = MachineFrom(block, tcp);
      if (tcp) {
        // Ownership moves to the outcome machine, so the emptied entry in owned_ is erased and
        // later retirements of this connection do nothing.
        outcome->SetConnection(std::move(owned->second));
        owned_.erase(owned);
      }
    } else {
      const std::int32_t result = block.GetRefusalResult();
      outcome = EmptyMachine(result);
      // A refusing reply closes the connection now; the object itself goes once the notification
      // that brought the reply ended.
      if (!request && result != Machine::kConnectionLost && tcp)
        tcp->Close();
      RetireConnection(connection);
      // After a wrong password the listening waits, longer after each one in a row: the handshake
      // thread tells the refusal once the delay passed.
      const int wrong = protocol_.GetConsecutiveWrongPasswords();
      if (request && wrong > 0 && threads_.count(handle)) {
        // Stored under the same lock that removed the connection's entry, so AwaitClientHandshake
        // sees both changes or neither. Returning here leaves the caller unsignalled for now:
        // after a second wrong password in a row, that thread waits 500 ms before telling it.
        held_refusals_[handle] = {outcome, WrongPasswordDelay(wrong)};
        return;
      }
    }
  }
  // The lock has been released, which CallerOf needs, and the outcome is stored before the signal
  // so that a woken caller finds it.
  AddConnectionResult(handle, outcome);
  Signal(CallerOf(handle));
}

// Must not run on the operation's own completion thread, which it joins. It returns after that
// thread and the operation's sockets have ended.
void IpNetwork::CancelOperation(win::HANDLE handle) {
  win::HANDLE cancel = CancelOf(handle);
  // An unknown handle, or one cancelled before, has no cancel event; a repeated call therefore
  // does nothing.
  if (!cancel) {
    NetworkLog(3, "IpNetwork::CancelOperation, cancel handle is null. no cancelation performed");
    return;
  }
  NetworkLog(3, "IpNetwork::CancelOperation");
  // Set before the join below, because it is what wakes a completion thread from its endless wait.
  win::SetEvent(cancel);
  // No socket thread may go on storing machines once the operation ends.
  std::vector<std::unique_ptr<Socket>> sockets;
  {
    std::lock_guard lock(mutex_);
    auto [first, last] = sockets_.equal_range(handle);
    for (auto entry = first; entry != last; ++entry)
      sockets.push_back(std::move(entry->second));
    sockets_.erase(first, last);
  }
  for (std::unique_ptr<Socket>& socket : sockets) {
    socket->CancelExecution();
    socket.reset();
  }
  std::shared_ptr<JoinableThread> thread;
  {
    std::lock_guard lock(mutex_);
    auto found = threads_.find(handle);
    if (found != threads_.end())
      thread = found->second;
  }
  // Joined without the mutex, since the completion thread locks it to clear its own entries before
  // it ends.
  if (thread)
    thread->Join();
  std::lock_guard lock(mutex_);
  // A connection still listed after the join was not taken over by its completion, for example
  // when its wait failed early, so it is retired here.
  auto connection = connections_.find(handle);
  if (connection != connections_.end()) {
    TcpConnection* tcp = connection->second;
    connections_.erase(connection);
    connection_handles_.erase(tcp);
    RetireConnection(tcp);
  }
  held_refusals_.erase(handle);
  // These records outlive the thread because it waits on the cancel event and looks up its caller
  // until it ends. After this the handle is unknown to CallerOf and CancelOf.
  cancels_.erase(handle);
  callers_.erase(handle);
  threads_.erase(handle);
  handles_.erase(handle);
}
