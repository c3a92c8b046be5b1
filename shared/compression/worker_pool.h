// Threads kept for short jobs: a job runs on an idle thread of the process when there is one, or
// on a new thread that waits for the next job once it is done. Spares a thread's start and end
// for each of many short runs (one compressor run per stored file).
#ifndef SHARED_COMPRESSION_WORKER_POOL_H_
#define SHARED_COMPRESSION_WORKER_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

class WorkerPool {
 public:
  // The pool of the process. A child process made by fork starts with an empty one.
  static WorkerPool& ForProcess();

  // Runs `job` on a thread of the pool; false when no thread could be started for it.
  bool Run(std::function<void()> job);

 private:
  // One kept thread and the job handed to it.
  struct Worker {
    std::mutex mutex;
    std::condition_variable handed;
    std::function<void()> job;
  };

  // At most this many threads wait for a job; one more that ends its job ends.
  static constexpr std::size_t kMostIdle = 4;

  WorkerPool() = default;
  void Loop(Worker* worker);
  // Keeps `worker` among the idle ones; false when there are enough, and then it ends.
  bool Park(Worker* worker);
  // Forgets the threads of the parent in a child made by fork.
  void ForgetThreads();

  std::mutex mutex_;
  std::vector<Worker*> idle_;
};

#endif  // SHARED_COMPRESSION_WORKER_POOL_H_
