#include "engine/network/joinable_thread.h"

JoinableThread::~JoinableThread() {
  Join();
  if (thread_.joinable())
    thread_.detach();
}

void JoinableThread::Join() {
  // The thread itself returns at once, also while another thread waits for it.
  if (IsCurrentThread())
    return;
  std::lock_guard lock(mutex_);
  if (thread_.joinable())
    thread_.join();
}
