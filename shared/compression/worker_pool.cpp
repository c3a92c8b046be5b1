#include "shared/compression/worker_pool.h"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

WorkerPool& WorkerPool::ForProcess() {
  // Never destroyed: its threads may still wait on it while the process exits.
  static WorkerPool* pool = [] {
    auto* made = new WorkerPool;
    ::pthread_atfork([] { ForProcess().mutex_.lock(); }, [] { ForProcess().mutex_.unlock(); },
                     [] { ForProcess().ForgetThreads(); });
    return made;
  }();
  return *pool;
}

void WorkerPool::ForgetThreads() {
  // The child has none of the parent's threads: their workers are left behind, as their mutexes
  // may be in any state. The mutex was taken before the fork.
  idle_.clear();
  mutex_.unlock();
}

bool WorkerPool::Run(std::function<void()> job) {
  Worker* worker = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      worker = idle_.back();
      idle_.pop_back();
    }
  }
  if (worker) {
    std::lock_guard lock(worker->mutex);
    worker->job = std::move(job);
    worker->handed.notify_one();
    return true;
  }
  auto made = std::make_unique<Worker>();
  made->job = std::move(job);
  try {
    std::thread([this, worker = made.get()] { Loop(worker); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  made.release();
  return true;
}

void WorkerPool::Loop(Worker* worker) {
  std::unique_ptr<Worker> owned(worker);
  std::unique_lock lock(worker->mutex);
  while (true) {
    auto job = std::move(worker->job);
    worker->job = nullptr;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    if (!Park(worker))
      return;
    worker->handed.wait(lock, [worker] { return worker->job != nullptr; });
  }
}

bool WorkerPool::Park(Worker* worker) {
  std::lock_guard lock(mutex_);
  if (idle_.size() >= kMostIdle)
    return false;
  idle_.push_back(worker);
  return true;
}
