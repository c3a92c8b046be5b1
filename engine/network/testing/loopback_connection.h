// Two connections joined in memory, for tests of everything that talks over a connection. What
// one end writes reaches the other as a byte stream, which that end cuts into blocks, checks
// and routes on a delivering thread of its own, as a real transport does. Closing one end is
// seen by the other as a lost connection; a malformed stream closes the end that received it.
#ifndef ENGINE_NETWORK_TESTING_LOOPBACK_CONNECTION_H_
#define ENGINE_NETWORK_TESTING_LOOPBACK_CONNECTION_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/network/command_block_reader.h"
#include "engine/network/connection.h"

class LoopbackConnection : public Connection {
 public:
  using Pair = std::pair<std::unique_ptr<LoopbackConnection>, std::unique_ptr<LoopbackConnection>>;
  // Both ends connected.
  static Pair CreatePair(std::int32_t maximum_block_size = 8192);

  ~LoopbackConnection() override;

  bool WriteData(const std::uint8_t* data, std::int32_t length) override;
  std::int32_t GetMaximumBlockSize() const override { return maximum_block_size_; }
  // Marks both ends closed; the peer hears of it as a lost connection. Nobody here is told.
  bool Close(ICallBack* callback = nullptr) override;

  // Bytes that arrive as if the peer had written them.
  void Inject(std::vector<std::uint8_t> bytes);
  // Waits until this end has delivered everything that reached it so far.
  void WaitUntilDelivered();

 private:
  struct Link;
  struct Item {
    std::vector<std::uint8_t> bytes;
    bool peer_closed = false;
    bool stop = false;
  };

  LoopbackConnection(std::shared_ptr<Link> link, std::int32_t maximum_block_size);
  void Push(Item item);
  void Deliver();
  // The other end, while it exists; called with the link's lock held.
  LoopbackConnection* Peer() const;

  std::shared_ptr<Link> link_;
  const std::int32_t maximum_block_size_;
  CommandBlockReader reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool busy_ = false;
  std::thread thread_;
};

#endif  // ENGINE_NETWORK_TESTING_LOOPBACK_CONNECTION_H_
