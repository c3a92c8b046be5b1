// Notifies a NetworkCommand every interval from a thread of its own until stopped: a window that
// refreshes itself from a posted message every so often.
#ifndef ENGINE_NETWORK_PERIODIC_NOTIFIER_H_
#define ENGINE_NETWORK_PERIODIC_NOTIFIER_H_

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/network/network_command.h"

class PeriodicNotifier {
 public:
  PeriodicNotifier(win::DWORD interval_ms, const NetworkCommand& command);
  PeriodicNotifier(const PeriodicNotifier&) = delete;
  PeriodicNotifier& operator=(const PeriodicNotifier&) = delete;
  // Stops a started thread.
  ~PeriodicNotifier();

  // False when a thread runs already.
  bool Start();
  // Ends the thread; waits for it unless called from it.
  void Stop();

 private:
  void Run();

  win::DWORD interval_ms_;
  NetworkCommand command_;
  std::mutex mutex_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
  std::thread thread_;
};

#endif  // ENGINE_NETWORK_PERIODIC_NOTIFIER_H_
