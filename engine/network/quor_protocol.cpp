#include "engine/network/quor_protocol.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/network/administrative_command_block.h"
#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/connection.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/thread.h"

namespace {

std::atomic<ExecutorConnectionSource> executor_connection_source{nullptr};

// COM for the length of a scope on the calling thread, apartment-threaded.
class ComScope {
 public:
  ComScope() : initialized_(win::CoInitializeEx(nullptr, win::COINIT_APARTMENTTHREADED) >= 0) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialized_)
      win::CoUninitialize();
  }

 private:
  bool initialized_;
};

void DumpBlock(const CommandBlock& block, const std::string& heading) {
  if (IsNetworkLogActive())
    block.Dump(GetNetworkLog(), heading);
}

}  // namespace

void SetExecutorConnectionSource(ExecutorConnectionSource source) {
  executor_connection_source.store(source);
}

// The requests of a protocol being answered, and the kept workers that answer them. A request
// is handed to an idle worker, or to a new one when every worker is busy, so that each request
// still starts at once and runs beside those before it; a worker that stays idle for
// kIdleWorkerLife ends, and all of them end once their protocol is gone.
struct QuorProtocol::RequestThreads {
  struct Waiting {
    QuorProtocol* protocol;
    std::unique_ptr<CommandBlock> block;
  };
  static constexpr std::chrono::seconds kIdleWorkerLife{10};

  std::mutex lock;
  std::condition_variable ended;   // a request was answered
  std::condition_variable handed;  // a request waits for a worker, or the workers are to end
  int running = 0;                 // requests handed over and not yet answered
  int idle = 0;                    // workers waiting for a request
  bool closing = false;            // the protocol is gone: idle workers end
  std::deque<Waiting> waiting;
};

// One kept worker: answers the requests handed to it, with COM and sockets set up once.
void RunProtocolRequests(std::shared_ptr<QuorProtocol::RequestThreads> threads) {
  ComScope com;
  InitializeSockets();
  std::unique_lock guard(threads->lock);
  while (true) {
    ++threads->idle;
    const bool handed =
        threads->handed.wait_for(guard, QuorProtocol::RequestThreads::kIdleWorkerLife,
                                 [&] { return !threads->waiting.empty() || threads->closing; });
    --threads->idle;
    if (threads->closing) {
      // Requests of a protocol that is gone are not answered.
      threads->running -= static_cast<int>(threads->waiting.size());
      threads->waiting.clear();
      threads->ended.notify_all();
      return;
    }
    if (!handed)
      return;
    QuorProtocol::RequestThreads::Waiting request = std::move(threads->waiting.front());
    threads->waiting.pop_front();
    guard.unlock();
    request.protocol->OnRequest(request.block.get());
    request.block.reset();
    guard.lock();
    --threads->running;
    threads->ended.notify_all();
  }
}

void QuorProtocolCallBack::OnReceiveCommandBlock(CommandBlock* block, Connection*) {
  QuorProtocol& protocol = *protocol_;
  if (!protocol.serving_ && !protocol.cancelled_ && protocol.status_->IsCancelled())
    protocol.Cancel();
  switch (block->GetKind()) {
    case kRequestKind:
      protocol.OnReceiveRequest(block);
      break;
    case kReplyKind:
      protocol.OnReceiveReply(block);
      break;
    case kNotificationKind:
      protocol.OnReceiveNotification(block);
      break;
    default:
      break;
  }
}

QuorProtocol::QuorProtocol(const StatusPtr& status)
    : status_(status ? status : StatusPtr(new Status(0, 100))),
      callback_(this),
      request_threads_(std::make_shared<RequestThreads>()) {}

QuorProtocol::~QuorProtocol() {
  LeaveConnection();
  std::lock_guard guard(request_threads_->lock);
  request_threads_->closing = true;
  request_threads_->handed.notify_all();
}

void QuorProtocol::LeaveConnection() {
  // A protocol may outlive its connection; the table it registered with tells.
  if (std::shared_ptr<CallbackTable> table = table_.lock()) {
    AutoExclusiveAccess guard(table->lock());
    table->RemoveCallback(&callback_);
  }
  table_.reset();
}

std::string QuorProtocol::GetLogPrefix() const {
  return std::string(GetClassName()) + "::";
}

bool QuorProtocol::AttachConnection() {
  ExecutorConnectionSource source = executor_connection_source.load();
  connection_ = source ? source() : nullptr;
  return connection_ && connection_->IsConnected();
}

bool QuorProtocol::Advertise() {
  if (!AttachConnection()) {
    status_->SetCancelled(true);
    return false;
  }
  status_->Reset();
  status_->SetFinished(true);
  cancelled_ = false;
  disconnected_ = false;
  serving_ = true;
  table_ = connection_->GetCallbackTableHandle();
  registered_address_ = connection_->Advertise(&callback_, GetBlockType());
  return true;
}

bool QuorProtocol::Subscribe(const NetworkCommand* completion) {
  if (!AttachConnection()) {
    status_->SetCancelled(true);
    return false;
  }
  status_->SetPosition(0);
  status_->SetRange(0, 0);
  status_->SetCancelled(false);
  status_->SetFinished(false);
  serving_ = false;
  cancelled_ = false;
  disconnected_ = false;
  if (completion) {
    completion_ = *completion;
    table_ = connection_->GetCallbackTableHandle();
    registered_address_ = connection_->Subscribe(&callback_, GetBlockType(), false);
    if (!registered_address_.IsValid())
      return false;
  } else {
    status_->SetFinished(true);
    completion_ = NetworkCommand();
    registered_address_ = CallbackAddress();
  }
  reply_address_ = registered_address_;
  return true;
}

bool QuorProtocol::SendRequest(const NetworkCommand* completion, CommandBlock& request) {
  return Subscribe(completion) && SendCommandBlock(request);
}

bool QuorProtocol::SendCommandBlock(CommandBlock& block) {
  if (reply_address_.IsValid())
    block.SetReplyAddress(reply_address_);
  DumpBlock(block, GetLogPrefix() + "sending ");
  return connection_ && connection_->SendCommandBlock(block);
}

void QuorProtocol::Cancel() {
  if (cancelled_)
    return;
  cancelled_ = true;
  status_->SetCancelled(true);
  if (!serving_)
    return;
  if (connection_)
    connection_->CancelCallback(registered_address_);
  while (!status_->IsFinished())
    win::Sleep(100);
}

bool QuorProtocol::IsAsynchronousRequest(const CommandBlock&) {
  return false;
}

void QuorProtocol::WaitForRequestThreads() {
  std::unique_lock guard(request_threads_->lock);
  request_threads_->ended.wait(guard, [this] { return request_threads_->running == 0; });
}

void QuorProtocol::OnErrorReply(CommandBlock*) {}

void QuorProtocol::OnUnexpectedRequest(CommandBlock*) {}

void QuorProtocol::Complete() {
  if (serving_) {
    status_->Reset();
    status_->SetFinished(true);
    return;
  }
  // Finishing the status may wake a waiter that frees this protocol at once: nothing of it is
  // read after.
  NetworkCommand completion = completion_;
  const StatusPtr status = status_;
  if (connection_)
    connection_->CancelCallback(registered_address_);
  status->SetFinished(true);
  if (completion.IsValid())
    completion.Notify(reinterpret_cast<win::LONG_PTR>(this));
}

void QuorProtocol::OnReceiveRequest(CommandBlock* block) {
  ComScope com;
  if (!serving_ || block->HasErrorFlag()) {
    OnUnexpectedRequest(block);
    return;
  }
  DumpBlock(*block, GetLogPrefix() + "received ");
  if (IsAsynchronousRequest(*block)) {
    auto copy =
        CommandBlockFactory::Instance().CreateFromBytes(block->GetBuffer(), block->GetSize());
    if (!copy)
      return;
    bool idle_worker = false;
    {
      std::lock_guard guard(request_threads_->lock);
      ++request_threads_->running;
      request_threads_->waiting.push_back(RequestThreads::Waiting{this, std::move(copy)});
      // Every request handed over and not yet taken has an idle worker of its own.
      idle_worker = request_threads_->idle >= static_cast<int>(request_threads_->waiting.size());
    }
    if (idle_worker)
      request_threads_->handed.notify_one();
    else
      std::thread(RunProtocolRequests, request_threads_).detach();
    return;
  }
  reply_address_ = block->GetAddress();
  OnRequest(block);
}

void QuorProtocol::OnReceiveReply(CommandBlock* block) {
  ComScope com;
  if (serving_ || block->HasErrorFlag()) {
    OnErrorReply(block);
    return;
  }
  DumpBlock(*block, GetLogPrefix() + "received ");
  OnReply(block);
}

void QuorProtocol::OnReceiveNotification(CommandBlock* block) {
  AdministrativeCommandBlock notification(block->GetBuffer(), block->GetLength(), false);
  DumpBlock(notification, GetLogPrefix() + "received ");
  if (notification.GetNotification() != AdministrativeCommandBlock::kConnectionClosed)
    return;
  disconnected_ = true;
  status_->SetErrorCode(win::ERROR_GRACEFUL_DISCONNECT);
  Cancel();
  Complete();
}
