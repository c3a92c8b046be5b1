#include "engine/network/joinable_thread.h"

JoinableThread::~JoinableThread() {
  Join();
  if (thread_.joinable())
    thread_.detach();
}

void JoinableThread::Join() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}
