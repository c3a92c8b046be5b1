/*
 * Routes received blocks to callbacks through the callback table, and runs lists of commands when
 * a connection becomes usable or is lost. A subscriber is entered in the table before its request
 * goes out; the reply is matched by address, and a one-shot entry leaves with its last reply. The
 * time of the last subscription or received block is shared with OverdueReason, which decides from
 * it whether a reply is late. Process-wide command lists sit behind one mutex and are copied out
 * before they run.
 */
#include "engine/network/connection.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "engine/network/command_block.h"
#include "engine/network/network_log.h"
#include "shared/process/process_interfaces.h"

namespace {

// A steady clock does not jump when the system time is changed, so differences between two
// readings are real waiting times.
std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::atomic<std::uint32_t> packets_received{0};
std::atomic<std::uint32_t> packets_sent{0};

struct GlobalCommands {
  std::mutex mutex;
  std::list<NetworkCommand> connected;
  std::list<NetworkCommand> disconnected;
};

// Allocated once and not deleted, so the lists and their mutex stay usable by connections that end
// during process exit.
GlobalCommands& Globals() {
  static auto* globals = new GlobalCommands;
  return *globals;
}

// Commands are matched by serial number, and the search stops at the first match: one added twice
// has to be removed twice. An unknown command changes nothing.
void RemoveBySerialNumber(std::list<NetworkCommand>& commands, const NetworkCommand& command) {
  for (auto it = commands.begin(); it != commands.end(); ++it) {
    if (it->GetSerialNumber() == command.GetSerialNumber()) {
      commands.erase(it);
      return;
    }
  }
}

// Returns a copy so that the mutex is free again before the commands run; a command can then add
// or remove global commands without blocking on it.
std::list<NetworkCommand> Copy(std::list<NetworkCommand> GlobalCommands::*list) {
  GlobalCommands& globals = Globals();
  std::lock_guard lock(globals.mutex);
  return globals.*list;
}

// The pointer to member selects the connected or the disconnected list, so both share this one
// locked path.
void ChangeGlobal(std::list<NetworkCommand> GlobalCommands::*list,
                  const NetworkCommand& command,
                  bool add) {
  GlobalCommands& globals = Globals();
  std::lock_guard lock(globals.mutex);
  if (add)
    (globals.*list).push_back(command);
  else
    RemoveBySerialNumber(globals.*list, command);
}

}  // namespace

std::uint32_t IncrementPacketsReceived() {
  std::uint32_t count = ++packets_received;
  NetworkLog(3, "IncrementPacketsReceived() = %lu", static_cast<unsigned long>(count));
  return count;
}

std::uint32_t IncrementPacketsSent() {
  std::uint32_t count = ++packets_sent;
  NetworkLog(3, "IncrementPacketsSent() = %lu", static_cast<unsigned long>(count));
  return count;
}

std::uint32_t GetPacketsReceived() {
  return packets_received.load();
}

std::uint32_t GetPacketsSent() {
  return packets_sent.load();
}

void AddGlobalConnectedCommand(const NetworkCommand& command) {
  ChangeGlobal(&GlobalCommands::connected, command, true);
}
void RemoveGlobalConnectedCommand(const NetworkCommand& command) {
  ChangeGlobal(&GlobalCommands::connected, command, false);
}
void AddGlobalDisconnectedCommand(const NetworkCommand& command) {
  ChangeGlobal(&GlobalCommands::disconnected, command, true);
}
void RemoveGlobalDisconnectedCommand(const NetworkCommand& command) {
  ChangeGlobal(&GlobalCommands::disconnected, command, false);
}

void RunNetworkCommands(Connection* connection, const std::list<NetworkCommand>& commands) {
  // A command may change the list it is on while it is notified.
  const std::list<NetworkCommand> copies = commands;
  for (NetworkCommand command : copies)
    command.Notify(reinterpret_cast<win::LONG_PTR>(connection));
}

Connection::Connection() = default;

Connection::~Connection() = default;

bool Connection::Close(ICallBack*) {
  if (IsConnected())
    table_->NotifyAll();
  return true;
}

bool Connection::SendCommandBlock(const CommandBlock& block) {
  if (!IsConnected())
    return false;
  // Counted before the write, so a block whose write fails is counted too.
  IncrementPacketsSent();
  return WriteData(block.GetBuffer(), block.GetSize());
}

void Connection::AddConnectedCommand(const NetworkCommand& command) {
  connected_commands_.push_back(command);
}

void Connection::RemoveConnectedCommand(const NetworkCommand& command) {
  RemoveBySerialNumber(connected_commands_, command);
}

void Connection::AddDisconnectedCommand(const NetworkCommand& command) {
  disconnected_commands_.push_back(command);
}

void Connection::RemoveDisconnectedCommand(const NetworkCommand& command) {
  RemoveBySerialNumber(disconnected_commands_, command);
}

void Connection::OnDisconnect(win::DWORD error) {
  // Stored first, so that the callbacks and commands run below can already read it through
  // GetLastError.
  last_error_ = error;
  table_->NotifyAll();
  RunNetworkCommands(this, disconnected_commands_);
  RunNetworkCommands(this, Copy(&GlobalCommands::disconnected));
}

void Connection::OnReceiveCommandBlock(CommandBlock* block) {
  IncrementPacketsReceived();
  // Any block counts as a sign of life, even one that finds no callback below.
  last_heard_ms_ = SteadyMilliseconds();
  const CallbackAddress address = block->GetAddress();
  NetworkLog(2, "Connection::%s: (%d, %d)", "OnReceiveCommandBlock", address.GetBlockType(),
             address.GetSubscriberId());
  ICommandBlockCallBack* callback;
  {
    // Finding the callback and removing a one-shot entry happen under one lock, so that no other
    // holder of the lock sees the entry between the two steps. The callback itself runs after the
    // lock is released.
    AutoExclusiveAccess guard(table_->lock());
    callback = table_->Find(address);
    if (callback) {
      NetworkLog(3, "found callback = 0x%08lx",
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(callback)));
      // Of three reply blocks where the first two carry the more flag, the first two leave a
      // one-shot entry in place and the third removes it.
      if (!table_->IsPersistent(address) && !block->HasMoreFlag())
        table_->Remove(address);
    }
  }
  if (!callback) {
    NetworkLog(3, "\tunrecognized command");
    return;
  }
  callback->OnReceiveCommandBlock(block, this);
}

CallbackAddress Connection::Advertise(ICommandBlockCallBack* callback, std::int32_t block_type) {
  // Advertisers sit under subscriber id 0 and are persistent, so an entry survives the requests it
  // answers.
  CallbackAddress address(block_type, 0);
  table_->Add(address, callback, true, true);
  NetworkLog(2, "Connection::%s: (%d, %d)", "Advertise", block_type, 0);
  return address;
}

// Call this before sending the request and put the returned address in it: a reply that arrives
// with no entry in the table is dropped as unrecognized.
CallbackAddress Connection::Subscribe(ICommandBlockCallBack* callback,
                                      std::int32_t block_type,
                                      bool persistent) {
  CallbackAddress address = CallbackAddress::Allocate(block_type);
  if (!IsConnected())
    return CallbackAddress();
  table_->Add(address, callback, false, persistent);
  // Restarts the wait. Without this, a connection idle for 60 s under a 30 s limit would count as
  // overdue as soon as it asked something.
  last_heard_ms_ = SteadyMilliseconds();
  NetworkLog(2, "Connection::%s: (%d, %d)", "Subscribe", address.GetBlockType(),
             address.GetSubscriberId());
  return address;
}

void Connection::CancelCallback(const CallbackAddress& address) {
  NetworkLog(3, "cancel callback = 0x%08lx",
             static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(table_->Find(address))));
  table_->Remove(address);
}

void Connection::RemoveCallback(ICommandBlockCallBack* callback) {
  table_->RemoveCallback(callback);
}

void Connection::SetServerThreadReady(bool ready) {
  server_ready_ = ready;
  NotifyConnected();
}

void Connection::SetExecutorThreadCreated(bool created) {
  executor_created_ = created;
  NotifyConnected();
}

// Both flag setters end here, whether the flag was set or cleared, so the connected commands can
// run several times for one connection and must bear that.
void Connection::NotifyConnected() {
  if (!IsConnected())
    return;
  RunNetworkCommands(this, connected_commands_);
  RunNetworkCommands(this, Copy(&GlobalCommands::connected));
}

void Connection::SetCancellation(const StatusPtr& status) {
  // Pairs with the lock in OverdueReason, so the status can be replaced while another thread
  // checks it.
  std::lock_guard lock(cancellation_mutex_);
  cancellation_ = status;
}

// `now_ms` must come from the same steady clock as SteadyMilliseconds, since it is compared with
// the time stored there. The result is a string literal, so the caller has nothing to free.
const char* Connection::OverdueReason(std::uint64_t now_ms, std::uint64_t limit_ms) {
  // A run that notices its cancellation ends by itself, as cancelled; one that still runs a
  // moment later waits for its peer.
  constexpr std::uint64_t kCancelledRunGraceMs = 2000;
  {
    std::lock_guard lock(cancellation_mutex_);
    if (cancellation_ && cancellation_->IsCancelled()) {
      // The grace time runs from the first check that sees the cancellation, not from the
      // cancellation itself. First seen at 10000, it gives null at 11999 and "cancelled" at 12000,
      // unless the reply limit below applies earlier.
      if (cancelled_at_ms_ == 0)
        cancelled_at_ms_ = now_ms;
      if (now_ms - cancelled_at_ms_ >= kCancelledRunGraceMs)
        return "cancelled";
    }
  }
  // Only one-shot subscribers make a silent channel overdue; advertisers and persistent
  // subscribers may wait without limit. A silence of exactly `limit_ms` is not yet too long.
  if (table_->HasOneShotSubscriber() && now_ms - last_heard_ms_.load() > limit_ms)
    return "no reply from the peer";
  return nullptr;
}
