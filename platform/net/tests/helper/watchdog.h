// Bounds a blocking socket call in tests: when the limit passes before the watchdog is
// destroyed, it closes the socket, which ends the call with WSAEINTR.
#ifndef PLATFORM_NET_TESTS_HELPER_WATCHDOG_H_
#define PLATFORM_NET_TESTS_HELPER_WATCHDOG_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net/winsock.h"

namespace win::testing {

class Watchdog {
 public:
  explicit Watchdog(SOCKET socket, std::chrono::seconds limit = std::chrono::seconds(10))
      : thread_([this, socket, limit] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; }))
            closesocket(socket);
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace win::testing

#endif  // PLATFORM_NET_TESTS_HELPER_WATCHDOG_H_
