/*
 * Carries bytes between two ends through one queue for each end. WriteData and Close push onto the
 * peer's queue, and the peer's thread takes the items in order in Deliver. The link's lock is
 * taken before a queue's lock, and Deliver holds neither while it routes a block.
 */
#include "engine/network/testing/loopback_connection.h"

#include "engine/network/command_block.h"
#include "platform/win/error.h"

struct LoopbackConnection::Link {
  std::mutex mutex;
  LoopbackConnection* ends[2] = {nullptr, nullptr};
};

LoopbackConnection::Pair LoopbackConnection::CreatePair(std::int32_t maximum_block_size) {
  auto link = std::make_shared<Link>();
  std::unique_ptr<LoopbackConnection> first(new LoopbackConnection(link, maximum_block_size));
  std::unique_ptr<LoopbackConnection> second(new LoopbackConnection(link, maximum_block_size));
  link->ends[0] = first.get();
  link->ends[1] = second.get();
  first->SetConnected(true);
  second->SetConnected(true);
  return {std::move(first), std::move(second)};
}

// thread_ is declared last, so the queue and the reader exist before Deliver runs.
LoopbackConnection::LoopbackConnection(std::shared_ptr<Link> link, std::int32_t maximum_block_size)
    : link_(std::move(link)),
      maximum_block_size_(maximum_block_size),
      reader_(maximum_block_size),
      thread_([this] { Deliver(); }) {}

// Leaving the link first makes the peer's writes return false. The stop item queues behind earlier
// items, which are still handled before the join, so this must not run on the delivering thread.
LoopbackConnection::~LoopbackConnection() {
  {
    std::lock_guard lock(link_->mutex);
    for (auto*& end : link_->ends) {
      if (end == this)
        end = nullptr;
    }
  }
  Push({{}, false, true});
  thread_.join();
}

LoopbackConnection* LoopbackConnection::Peer() const {
  return link_->ends[0] == this ? link_->ends[1] : link_->ends[0];
}

bool LoopbackConnection::WriteData(const std::uint8_t* data, std::int32_t length) {
  std::lock_guard lock(link_->mutex);
  LoopbackConnection* peer = Peer();
  if (!IsConnected() || !peer)
    return false;
  peer->Push({std::vector<std::uint8_t>(data, data + length)});
  return true;
}

bool LoopbackConnection::Close(ICallBack*) {
  std::lock_guard lock(link_->mutex);
  // A repeated close returns here and sends the peer no second notice.
  if (!IsConnected())
    return true;
  SetConnected(false);
  if (LoopbackConnection* peer = Peer())
    peer->Push({{}, true});
  return true;
}

void LoopbackConnection::Inject(std::vector<std::uint8_t> bytes) {
  Push({std::move(bytes)});
}

// Not for use on the delivering thread, where busy_ stays set until the handler returns.
void LoopbackConnection::WaitUntilDelivered() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void LoopbackConnection::Push(Item item) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  changed_.notify_all();
}

void LoopbackConnection::Deliver() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty(); });
      item = std::move(queue_.front());
      queue_.pop_front();
      if (item.stop)
        return;
      // Set under the lock that removed the item, so WaitUntilDelivered cannot see an empty queue
      // while the item is still unhandled.
      busy_ = true;
    }
    if (item.peer_closed) {
      SetConnected(false);
      OnDisconnect(0);
    } else if (IsConnected() && !reader_.Append(item.bytes.data(), item.bytes.size(),
                                                [this](std::unique_ptr<CommandBlock> block) {
                                                  OnReceiveCommandBlock(block.get());
                                                })) {
      // A peer that sends what cannot be read is not listened to any more.
      Close();
      OnDisconnect(win::ERROR_INVALID_DATA);
    }
    std::lock_guard lock(mutex_);
    busy_ = false;
    changed_.notify_all();
  }
}
