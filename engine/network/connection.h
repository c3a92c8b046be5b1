// One bidirectional channel between two engines. It sends whole command blocks and routes each
// received block to the callback registered for its address: the advertiser of its block type,
// or the subscriber whose id the block carries. It tells the engine when it becomes usable and
// when it is lost through lists of network commands, its own and the process-wide ones.
#ifndef ENGINE_NETWORK_CONNECTION_H_
#define ENGINE_NETWORK_CONNECTION_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "engine/network/callback_address.h"
#include "engine/network/callback_table.h"
#include "engine/network/network_command.h"
#include "platform/win/types.h"
#include "shared/process/status.h"

class CommandBlock;
class ICallBack;
class ICommandBlockCallBack;

class Connection {
 public:
  Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  virtual ~Connection();

  // When connected, tells every registered callback "connection closed"; true. Transports mark
  // themselves not connected first, so that a local close notifies nobody.
  virtual bool Close(ICallBack* callback = nullptr);
  // Writes raw bytes to the peer.
  virtual bool WriteData(const std::uint8_t* data, std::int32_t length) = 0;
  // When connected, counts the block and writes its header's size of bytes; else false.
  virtual bool SendCommandBlock(const CommandBlock& block);
  virtual bool IsConnected() const { return connected_; }
  virtual void AddConnectedCommand(const NetworkCommand& command);
  virtual void RemoveConnectedCommand(const NetworkCommand& command);
  virtual void AddDisconnectedCommand(const NetworkCommand& command);
  virtual void RemoveDisconnectedCommand(const NetworkCommand& command);
  // The largest block the channel carries.
  virtual std::int32_t GetMaximumBlockSize() const = 0;
  virtual void SetConnected(bool connected) { connected_ = connected; }
  // The channel was lost: keeps the error, tells every callback "connection closed", then runs
  // this connection's disconnected commands and the process-wide ones.
  virtual void OnDisconnect(win::DWORD error);
  // Routes a received block; the caller keeps it.
  virtual void OnReceiveCommandBlock(CommandBlock* block);

  // Registers the callback for every request of `block_type` (replacing an earlier one).
  CallbackAddress Advertise(ICommandBlockCallBack* callback, std::int32_t block_type);
  // A new subscription for replies of `block_type`; a one-shot one ends with the first reply
  // without the more flag. The empty address when the connection is not connected.
  CallbackAddress Subscribe(ICommandBlockCallBack* callback,
                            std::int32_t block_type,
                            bool persistent);
  void CancelCallback(const CallbackAddress& address);
  void RemoveCallback(ICommandBlockCallBack* callback);
  // Each sets its flag and then runs the connected commands when the connection is connected.
  void SetServerThreadReady(bool ready);
  void SetExecutorThreadCreated(bool created);
  void NotifyConnected();

  // Ends the channel at once from any thread, as if the peer had gone: the transport's own close
  // then reaches every callback on the channel's thread. Nothing for a channel that cannot.
  virtual void Abort() {}
  // The status whose cancellation ends the channel (the run that uses it); none by default.
  void SetCancellation(const StatusPtr& status);
  // Why the channel should end now: its run still going 2 s after its cancellation, or a reply it
  // has waited for longer than `limit_ms` since the request or since the peer was last heard
  // from; null while neither.
  const char* OverdueReason(std::uint64_t now_ms, std::uint64_t limit_ms);

  bool IsServerThreadReady() const { return server_ready_; }
  bool IsExecutorThreadCreated() const { return executor_created_; }
  win::DWORD GetLastError() const { return last_error_; }
  CallbackTable& GetCallbackTable() { return *table_; }
  // The table as its users may hold it past the connection's end: they find it gone then.
  std::weak_ptr<CallbackTable> GetCallbackTableHandle() const { return table_; }

 private:
  bool connected_ = false;
  win::DWORD last_error_ = 0;
  bool server_ready_ = false;
  bool executor_created_ = false;
  std::shared_ptr<CallbackTable> table_ = std::make_shared<CallbackTable>();
  // When the peer was last heard from or last asked something (a steady clock in ms).
  std::atomic<std::uint64_t> last_heard_ms_{0};
  std::mutex cancellation_mutex_;
  StatusPtr cancellation_;
  // When the watch first saw the cancellation; 0 before.
  std::uint64_t cancelled_at_ms_ = 0;
  std::list<NetworkCommand> connected_commands_;
  std::list<NetworkCommand> disconnected_commands_;
};

// Counters of the blocks routed and sent by every connection of the process.
std::uint32_t IncrementPacketsReceived();
std::uint32_t IncrementPacketsSent();
std::uint32_t GetPacketsReceived();
std::uint32_t GetPacketsSent();

// The commands run for every connection of the process after its own.
void AddGlobalConnectedCommand(const NetworkCommand& command);
void RemoveGlobalConnectedCommand(const NetworkCommand& command);
void AddGlobalDisconnectedCommand(const NetworkCommand& command);
void RemoveGlobalDisconnectedCommand(const NetworkCommand& command);

// Notifies a copy of each command, in order, with the connection as argument.
void RunNetworkCommands(Connection* connection, const std::list<NetworkCommand>& commands);

#endif  // ENGINE_NETWORK_CONNECTION_H_
