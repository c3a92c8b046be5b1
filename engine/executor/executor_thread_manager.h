// The executor that requests and scripts of the process work on. An executor made current by a
// CurrentExecutorScope (the undo processes) is current for the scope's thread only, so replaying
// an undo file never changes the executor that other threads see.
#ifndef ENGINE_EXECUTOR_EXECUTOR_THREAD_MANAGER_H_
#define ENGINE_EXECUTOR_EXECUTOR_THREAD_MANAGER_H_

#include <atomic>

class ExecutorThread;

class ExecutorThreadManager {
 public:
  static ExecutorThreadManager& GetInstance();

  ExecutorThreadManager(const ExecutorThreadManager&) = delete;
  ExecutorThreadManager& operator=(const ExecutorThreadManager&) = delete;

  // Not owned: whoever deletes the current executor clears or replaces it here.
  void SetExecutorThread(ExecutorThread* executor);
  // The calling thread's scoped executor when it has one, else the process's; null when none.
  ExecutorThread* GetExecutorThread() const;
  bool HasExecutorThread() const { return GetExecutorThread() != nullptr; }
  void ClearExecutorThread() { SetExecutorThread(nullptr); }
  // Deletes an executor the caller owns, which stops being the current one; it becomes null.
  void DeleteExecutorThread(ExecutorThread*& executor);

 private:
  friend class CurrentExecutorScope;

  ExecutorThreadManager() = default;

  std::atomic<ExecutorThread*> current_{nullptr};
};

// Makes an executor current on this thread for the scope's life; at its end the thread's
// previous scoped executor, if any, is current again.
class CurrentExecutorScope {
 public:
  explicit CurrentExecutorScope(ExecutorThread* executor);
  ~CurrentExecutorScope();
  CurrentExecutorScope(const CurrentExecutorScope&) = delete;
  CurrentExecutorScope& operator=(const CurrentExecutorScope&) = delete;

 private:
  ExecutorThread* previous_;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_THREAD_MANAGER_H_
