/*
 * Finds, connects and serves machines over the local connection, with each operation known by an
 * event handle that keys the maps of callers, cancel events and connections. A connecting
 * operation runs in two stages: a completion thread waits until the connection opens, then the
 * machine information exchanged over it decides the outcome in OnMachineInfo. Report stores the
 * result before it signals the caller. The mutex guards the maps and is released before threads
 * are joined or connections destroyed, as those threads may need it themselves.
 */
#include "engine/network/local_network.h"

#include <atomic>
#include <optional>

#include "engine/network/command_block.h"
#include "engine/network/local_connection.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_manager.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

namespace {

MachinePtr ThisMachine() {
  // The version text is a single character, the low byte of the version: 0x0105 gives the
  // character with code 5.
  const std::string version(1, static_cast<char>(GetNetworkVersion() & 0xFF));
  return MachinePtr(new LocalMachine(GetLocalComputerName(), version, OperatingSystemInfo()));
}

MachinePtr EmptyMachine(std::int32_t result) {
  return MachinePtr(new Machine(std::string(), std::string(), OperatingSystemInfo(), result));
}

void Store(win::HANDLE handle, const MachinePtr& machine) {
  if (NetworkManager* manager = GetNetworkManager())
    manager->AddResult(handle, machine);
}

// The instance, once Instance made it.
std::atomic<LocalNetwork*> made_instance{nullptr};

}  // namespace

LocalMachine::LocalMachine(const std::string& name,
                           const std::string& version_text,
                           const OperatingSystemInfo& info)
    : Machine(name, version_text, info, 0) {
  AddAddress(kLocalNetworkAddress);
}

Network* LocalMachine::GetNetwork() {
  return &LocalNetwork::Instance();
}

LocalNetwork& LocalNetwork::Instance() {
  static LocalNetwork network;
  // EndAllOperations reads this pointer, so that ending the operations does not create the network
  // just to shut it down.
  made_instance = &network;
  return network;
}

void LocalNetwork::EndAllOperations() {
  if (LocalNetwork* network = made_instance)
    network->EndOperations();
}

LocalNetwork::LocalNetwork() : callback_(this), protocol_(this, &callback_) {}

LocalNetwork::~LocalNetwork() {
  made_instance = nullptr;
  EndOperations();
}

// Cancels first, then joins, then destroys. The joins happen outside the lock because the ending
// threads take it in CancelOf and EndOperation. The protocol is given a null connection before the
// connections are destroyed, and these are swapped into locals so that a receiving thread can
// still enter OnMachineInfo, where it finds no entry and returns.
void LocalNetwork::EndOperations() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (auto& [handle, cancel] : cancels_)
      cancel->Set();
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) {
    if (thread.joinable())
      thread.join();
  }
  protocol_.UseConnection(nullptr);
  std::map<Connection*, std::unique_ptr<LocalConnection>> owned;
  std::vector<std::unique_ptr<LocalConnection>> retired;
  {
    std::lock_guard lock(mutex_);
    owned.swap(owned_);
    retired.swap(retired_);
    connections_.clear();
    connection_handles_.clear();
    callers_.clear();
    cancels_.clear();
    for (auto& [handle, rendezvous] : rendezvous_)
      win::CloseHandle(rendezvous);
    rendezvous_.clear();
  }
  // A connection's end joins its own threads, which may still route a block here.
  owned.clear();
  retired.clear();
}

// The caller holds the mutex. EndOperation leaves the event in handles_, so the returned handle
// outlives the operation.
win::HANDLE LocalNetwork::NewHandle() {
  auto event = std::make_unique<OwnedEvent>(true);
  const win::HANDLE handle = event->Get();
  handles_[handle] = std::move(event);
  return handle;
}

win::HANDLE LocalNetwork::CancelOf(win::HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto found = cancels_.find(handle);
  return found == cancels_.end() ? nullptr : found->second->Get();
}

// Removing the caller's entry means a second report for the same handle signals nobody; an
// operation whose entry is gone still has its result stored.
void LocalNetwork::Report(win::HANDLE handle, const MachinePtr& machine) {
  Store(handle, machine);
  win::HANDLE caller = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = callers_.find(handle);
    if (found != callers_.end()) {
      caller = found->second;
      callers_.erase(found);
    }
  }
  if (caller)
    win::SetEvent(caller);
}

void LocalNetwork::EndOperation(win::HANDLE handle) {
  std::lock_guard lock(mutex_);
  callers_.erase(handle);
  cancels_.erase(handle);
  connections_.erase(handle);
  auto rendezvous = rendezvous_.find(handle);
  if (rendezvous != rendezvous_.end()) {
    win::CloseHandle(rendezvous->second);
    rendezvous_.erase(rendezvous);
  }
}

// Two searching processes meet on a named event: whoever creates it waits on a thread, whoever
// finds it existing sets it, and each then reports a machine made from its own data. When the
// event cannot be made, the caller is signalled with no result stored.
win::HANDLE LocalNetwork::FindFirstConnectableMachine(win::HANDLE caller) {
  win::HANDLE handle = nullptr;
  {
    std::lock_guard lock(mutex_);
    handle = NewHandle();
  }
  const win::HANDLE rendezvous =
      win::CreateEvent(nullptr, win::TRUE, win::FALSE, kLocalRendezvousName);
  if (!rendezvous) {
    win::SetEvent(caller);
    return handle;
  }
  const bool existed = win::GetLastError() == win::ERROR_ALREADY_EXISTS;
  {
    std::lock_guard lock(mutex_);
    callers_[handle] = caller;
  }
  if (existed) {
    win::SetEvent(rendezvous);
    win::CloseHandle(rendezvous);
    Report(handle, ThisMachine());
    return handle;
  }
  std::lock_guard lock(mutex_);
  rendezvous_[handle] = rendezvous;
  cancels_[handle] = std::make_unique<OwnedEvent>();
  threads_.emplace_back(&LocalNetwork::FindCompletion, this, handle);
  return handle;
}

void LocalNetwork::FindCompletion(win::HANDLE handle) {
  win::HANDLE rendezvous = nullptr;
  {
    std::lock_guard lock(mutex_);
    rendezvous = rendezvous_[handle];
  }
  const win::HANDLE waits[] = {rendezvous, CancelOf(handle)};
  // With both events set, the lower index wins, so a peer that arrived counts even against a
  // cancel. A cancelled search reports nothing and leaves its caller unsignalled.
  if (win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE) == win::WAIT_OBJECT_0)
    Report(handle, ThisMachine());
  EndOperation(handle);
}

win::HANDLE LocalNetwork::Connect(Machine*, win::HANDLE caller) {
  return StartConnection(caller, true);
}

win::HANDLE LocalNetwork::WaitForConnection(win::HANDLE caller) {
  return StartConnection(caller, false);
}

win::HANDLE LocalNetwork::StartConnection(win::HANDLE caller, bool connect) {
  std::unique_ptr<LocalConnection> owned;
  if (connect)
    owned = std::make_unique<LocalClientConnection>();
  else
    owned = std::make_unique<LocalServerConnection>();
  LocalConnection* connection = owned.get();
  win::HANDLE handle = nullptr;
  {
    // The maps are filled under the lock before the thread can look into them and before Open can
    // signal the handle.
    std::lock_guard lock(mutex_);
    handle = NewHandle();
    callers_[handle] = caller;
    cancels_[handle] = std::make_unique<OwnedEvent>();
    connections_[handle] = connection;
    connection_handles_[connection] = handle;
    owned_[connection] = std::move(owned);
    threads_.emplace_back(&LocalNetwork::ConnectionCompletion, this, handle, connect);
  }
  if (!connect) {
    // The serving side attaches the protocol before opening, as the client's request may come as
    // soon as the connection is up.
    protocol_.UseConnection(connection);
    protocol_.Advertise();
  }
  // A failed open sets the handle here; ConnectionCompletion then wakes, finds no connection made
  // and reports a null machine.
  if (!connection->Open(handle))
    win::SetEvent(handle);
  return handle;
}

// Three outcomes: connected, where the client sends its request and the caller's entry stays for
// OnMachineInfo to report; failed to open, where a null machine is reported; and cancelled, where
// the pending open is ended and nothing is reported.
void LocalNetwork::ConnectionCompletion(win::HANDLE handle, bool connect) {
  const win::HANDLE waits[] = {handle, CancelOf(handle)};
  const win::DWORD woke = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
  LocalConnection* connection = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(handle);
    connection = found == connections_.end() ? nullptr : found->second;
  }
  if (woke == win::WAIT_OBJECT_0 && connection && connection->IsConnected()) {
    if (connect) {
      protocol_.UseConnection(connection);
      win::HANDLE caller = nullptr;
      {
        std::lock_guard lock(mutex_);
        auto found = callers_.find(handle);
        caller = found == callers_.end() ? nullptr : found->second;
      }
      std::optional<std::string> password;
      if (NetworkManager* manager = GetNetworkManager())
        password = manager->GetPassword(caller);
      protocol_.RequestConnection(password);
    }
    std::lock_guard lock(mutex_);
    cancels_.erase(handle);
    connections_.erase(handle);
    return;
  }
  // Taken out under the lock but destroyed outside it, since the destructor joins the connection's
  // threads.
  std::unique_ptr<LocalConnection> dropped;
  {
    std::lock_guard lock(mutex_);
    connection_handles_.erase(connection);
    auto owned = owned_.find(connection);
    if (owned != owned_.end()) {
      dropped = std::move(owned->second);
      owned_.erase(owned);
    }
  }
  if (woke == win::WAIT_OBJECT_0) {
    if (!connect)
      protocol_.Cancel();
    dropped.reset();
    Report(handle, MachinePtr());
  } else if (dropped) {
    dropped->CancelOpen();
    dropped.reset();
  }
  EndOperation(handle);
}

void LocalNetwork::CancelOperation(win::HANDLE handle) {
  // A handle whose operation has ended or has already connected has no cancel event, and the call
  // does nothing.
  if (win::HANDLE cancel = CancelOf(handle))
    win::SetEvent(cancel);
}

void LocalNetwork::ClientMachineInfoCallback::OnReceiveCommandBlock(CommandBlock* block,
                                                                    Connection* connection) {
  MachineInfoCommandBlock info(block->GetBuffer(), block->GetLength(), false);
  network_->OnMachineInfo(info, connection);
}

void LocalNetwork::OnMachineInfo(MachineInfoCommandBlock& block, Connection* connection) {
  const bool request = block.GetKind() == kRequestKind;
  if (!request && block.GetKind() != kReplyKind)
    return;
  win::HANDLE handle = nullptr;
  MachinePtr outcome;
  LocalConnection* refused = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto found = connection_handles_.find(connection);
    if (found == connection_handles_.end())
      return;
    handle = found->second;
    // Removing the entry lets the first request or reply decide; later ones on this connection are
    // ignored.
    connection_handles_.erase(found);
    auto owned = owned_.find(connection);
    if (block.IsAcceptance()) {
      OperatingSystemInfo info;
      info.SetVersionInfo(block.GetVersionInfo());
      outcome = MachinePtr(new LocalMachine(
          block.GetComputerName(),
          std::string(1, static_cast<char>(block.GetNetworkVersion() & 0xFF)), info));
      if (owned != owned_.end()) {
        outcome->SetConnection(std::move(owned->second));
        owned_.erase(owned);
      }
    } else {
      // A refusal gives a machine without a connection that carries the refusal's result code.
      outcome = EmptyMachine(block.GetRefusalResult());
      if (owned != owned_.end()) {
        refused = owned->second.get();
        retired_.push_back(std::move(owned->second));
        owned_.erase(owned);
      }
    }
  }
  // A refused connection goes at once; its object stays until the network ends, since this may
  // run on its own receiving thread.
  if (refused)
    refused->Close();
  Report(handle, outcome);
}
