// The serving end of a protocol played by a test: it answers each request of one block type with
// the next answer the test gave it, or not at all, and keeps the requests.
#ifndef ENGINE_NETWORK_TESTING_SCRIPTED_SOURCE_H_
#define ENGINE_NETWORK_TESTING_SCRIPTED_SOURCE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/network/connection.h"
#include "shared/process/process_interfaces.h"

template <class Block>
class ScriptedSource : public ICommandBlockCallBack {
 public:
  ScriptedSource(Connection& connection, std::int32_t block_type) : connection_(connection) {
    connection_.Advertise(this, block_type);
  }
  // Waits for an answer still being sent.
  ~ScriptedSource() override {
    connection_.RemoveCallback(this);
    std::lock_guard lock(mutex_);
  }
  ScriptedSource(const ScriptedSource&) = delete;
  ScriptedSource& operator=(const ScriptedSource&) = delete;

  // The blocks that answer the next request not yet answered.
  void Answer(std::vector<Block> blocks) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(blocks));
  }
  // Waits, at most ten seconds, until `count` requests came in all.
  void WaitForRequests(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ >= count; });
  }
  // The bytes of every request that came, in order.
  std::vector<std::vector<std::uint8_t>> Requests() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  void OnReceiveCommandBlock(CommandBlock* block, Connection*) override {
    std::lock_guard lock(mutex_);
    ++requests_;
    received_.emplace_back(block->GetBuffer(), block->GetBuffer() + block->GetSize());
    changed_.notify_all();
    if (answers_.empty())
      return;
    for (Block& reply : answers_.front()) {
      reply.SetReplyAddress(block->GetAddress());
      connection_.SendCommandBlock(reply);
    }
    answers_.pop_front();
  }

 private:
  Connection& connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<Block>> answers_;
  int requests_ = 0;
  std::vector<std::vector<std::uint8_t>> received_;
};

#endif  // ENGINE_NETWORK_TESTING_SCRIPTED_SOURCE_H_
