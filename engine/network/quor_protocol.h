// The base of every request and reply protocol between two engines. One object handles one
// block type on one connection: on the serving side it advertises the type and answers each
// request; on the asking side it subscribes for the replies to its own request, sends it,
// receives one or more replies and signals completion.
#ifndef ENGINE_NETWORK_QUOR_PROTOCOL_H_
#define ENGINE_NETWORK_QUOR_PROTOCOL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/network/callback_address.h"
#include "engine/network/network_command.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/status.h"

class CallbackTable;
class CommandBlock;
class Connection;
class QuorProtocol;

// The connection a protocol works on: that of the machine of the current executor. The executor
// layer installs where it is found; until then protocols find none.
using ExecutorConnectionSource = Connection* (*)();
void SetExecutorConnectionSource(ExecutorConnectionSource source);

// What a protocol registers with its connection.
class QuorProtocolCallBack : public ICommandBlockCallBack {
 public:
  explicit QuorProtocolCallBack(QuorProtocol* protocol) : protocol_(protocol) {}
  void OnReceiveCommandBlock(CommandBlock* block, Connection* connection) override;

 private:
  QuorProtocol* protocol_;
};

class QuorProtocol {
 public:
  // With no status the protocol makes its own, with the range 0 to 100.
  explicit QuorProtocol(const StatusPtr& status = StatusPtr());
  QuorProtocol(const QuorProtocol&) = delete;
  QuorProtocol& operator=(const QuorProtocol&) = delete;
  virtual ~QuorProtocol();

  // Serving side: registers for the requests of the protocol's block type.
  virtual bool Advertise();
  // Ends the exchange, once: the status is cancelled; a serving protocol withdraws its
  // advertisement and waits for a request still being answered.
  virtual void Cancel();
  // True when a request is answered on a thread of its own (a worker the protocol keeps).
  virtual bool IsAsynchronousRequest(const CommandBlock& block);
  // Takes the current executor's connection; true when it is connected.
  virtual bool AttachConnection();
  virtual void OnReply(CommandBlock* block) = 0;
  virtual void OnRequest(CommandBlock* block) = 0;
  virtual void OnErrorReply(CommandBlock* block);
  virtual void OnUnexpectedRequest(CommandBlock* block);
  // The end of an exchange: a serving protocol becomes idle; an asking one drops its
  // subscription, finishes the status and notifies the completion command with itself.
  virtual void Complete();
  // Stamps the reply address into the block and sends it.
  virtual bool SendCommandBlock(CommandBlock& block);
  virtual std::int32_t GetBlockType() const = 0;

  // Asking side: subscribes one-shot with a copy of the completion command, or, with none,
  // marks the status finished and subscribes to nothing.
  bool Subscribe(const NetworkCommand* completion);
  bool SendRequest(const NetworkCommand* completion, CommandBlock& request);

  StatusPtr GetStatus() const { return status_; }
  // The class name followed by "::"; every log line of the protocol starts with it.
  std::string GetLogPrefix() const;
  Connection* GetConnection() const { return connection_; }
  bool IsServing() const { return serving_; }
  bool IsCancelled() const { return cancelled_; }
  bool IsDisconnected() const { return disconnected_; }
  const CallbackAddress& GetReplyAddress() const { return reply_address_; }
  void SetReplyAddress(const CallbackAddress& address) { reply_address_ = address; }

 protected:
  friend class QuorProtocolCallBack;
  // For protocols whose connection is handed to them rather than found.
  void SetConnection(Connection* connection) { connection_ = connection; }
  struct RequestThreads;
  friend void RunProtocolRequests(std::shared_ptr<RequestThreads> threads);

  void OnReceiveRequest(CommandBlock* block);
  void OnReceiveReply(CommandBlock* block);
  void OnReceiveNotification(CommandBlock* block);
  // The name of the protocol's class in its log lines.
  virtual const char* GetClassName() const = 0;
  // Waits until no request of this protocol is answered on a thread of its own any more; never
  // called from such a thread.
  void WaitForRequestThreads();
  // Takes the protocol out of its connection's callback table, under the table's lock, so that
  // a block or a "connection closed" being delivered to it on another thread ends first and none
  // comes later. Every destructor of a class with members its callbacks use calls it first.
  void LeaveConnection();

 private:
  Connection* connection_ = nullptr;
  bool cancelled_ = false;
  bool disconnected_ = false;
  bool serving_ = false;
  // The callback table of the connection the protocol registered with.
  std::weak_ptr<CallbackTable> table_;
  StatusPtr status_;
  QuorProtocolCallBack callback_;
  NetworkCommand completion_;
  CallbackAddress registered_address_;
  CallbackAddress reply_address_;
  // Shared with the workers answering requests, which may outlive a protocol that does not wait.
  std::shared_ptr<RequestThreads> request_threads_;
};

#endif  // ENGINE_NETWORK_QUOR_PROTOCOL_H_
