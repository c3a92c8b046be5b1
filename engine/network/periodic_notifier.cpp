/*
 * Runs a thread that sleeps on a condition variable for one interval at a time and notifies the
 * command after each timeout, so the first notification comes one interval after Start, and Stop
 * cuts a sleep short.
 */
#include "engine/network/periodic_notifier.h"

#include <chrono>

PeriodicNotifier::PeriodicNotifier(win::DWORD interval_ms, const NetworkCommand& command)
    : interval_ms_(interval_ms), command_(command) {}

PeriodicNotifier::~PeriodicNotifier() {
  Stop();
}

bool PeriodicNotifier::Start() {
  if (thread_.joinable())
    return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PeriodicNotifier::Stop() {
  if (!thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stop_ = true;
  }
  stop_changed_.notify_all();
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void PeriodicNotifier::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_changed_.wait_for(lock, std::chrono::milliseconds(interval_ms_),
                                 [this] { return stop_; })) {
    // The mutex is released during the notification, so that Stop can take it meanwhile, even when
    // called from inside the notification.
    lock.unlock();
    command_.Notify(reinterpret_cast<win::LONG_PTR>(this));
    lock.lock();
  }
}
