/*
 * Aborts connections whose peer has owed a reply for too long. One background thread serves them
 * all: the first connection added starts it, and removing the last one stops and joins it. It
 * looks at them about every 200 ms, under the mutex that adding and removing also take.
 */
#include "engine/network/peer_watch.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "engine/network/connection.h"
#include "engine/network/network_log.h"
#include "engine/network/network_settings.h"

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(200);

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class PeerWatch {
 public:
  void Add(Connection* connection) {
    std::lock_guard lock(mutex_);
    watched_.insert(connection);
    if (!thread_) {
      // Each thread gets a flag of its own, so an Add during the join below can start a new thread
      // without reviving the old one.
      stop_ = std::make_shared<bool>(false);
      thread_ = std::make_unique<std::thread>([this, stop = stop_] { Run(stop); });
    }
  }

  void Remove(Connection* connection) {
    std::unique_ptr<std::thread> ended;
    {
      std::lock_guard lock(mutex_);
      // Erasing under the mutex means that the thread no longer touches the connection once Remove
      // returns.
      watched_.erase(connection);
      aborted_.erase(connection);
      if (!watched_.empty() || !thread_)
        return;
      *stop_ = true;
      ended = std::move(thread_);
    }
    wake_.notify_all();
    // Joined with the mutex released, because Run must take it again to see the flag and return.
    ended->join();
  }

 private:
  void Run(const std::shared_ptr<bool>& stop) {
    std::unique_lock lock(mutex_);
    while (!*stop) {
      wake_.wait_for(lock, kLookInterval);
      if (*stop)
        return;
      const std::uint64_t limit =
          static_cast<std::uint64_t>(GetNetworkSettings().GetPeerReplyTimeout());
      const std::uint64_t now = SteadyMilliseconds();
      for (Connection* connection : watched_) {
        if (aborted_.count(connection))
          continue;
        if (const char* reason = connection->OverdueReason(now, limit)) {
          NetworkLog(0, "PeerWatch - %s, closing connection", reason);
          // An aborted connection stays watched until it is removed; this set keeps later looks
          // from aborting it again. Abort runs with mutex_ held, so it must not call
          // UnwatchConnection on this thread.
          aborted_.insert(connection);
          connection->Abort();
        }
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<Connection*> watched_;
  std::set<Connection*> aborted_;
  std::shared_ptr<bool> stop_;
  std::unique_ptr<std::thread> thread_;
};

PeerWatch& Watch() {
  // Never deleted, so no destructor runs at exit while the thread may still use it.
  static auto* watch = new PeerWatch;
  return *watch;
}

}  // namespace

void WatchConnection(Connection* connection) {
  Watch().Add(connection);
}

void UnwatchConnection(Connection* connection) {
  Watch().Remove(connection);
}
