/*
 * Keeps the current executor in two places, an atomic pointer for the process and a thread-local
 * one that CurrentExecutorScope sets and restores; lookups try the thread's first.
 */
#include "engine/executor/executor_thread_manager.h"

#include "engine/executor/executor_thread.h"

namespace {

thread_local ExecutorThread* t_scoped_executor = nullptr;

}  // namespace

ExecutorThreadManager& ExecutorThreadManager::GetInstance() {
  static ExecutorThreadManager manager;
  return manager;
}

void ExecutorThreadManager::SetExecutorThread(ExecutorThread* executor) {
  current_.store(executor);
}

ExecutorThread* ExecutorThreadManager::GetExecutorThread() const {
  return t_scoped_executor ? t_scoped_executor : current_.load();
}

void ExecutorThreadManager::DeleteExecutorThread(ExecutorThread*& executor) {
  if (!executor)
    return;
  if (GetExecutorThread() == executor)
    ClearExecutorThread();
  delete executor;
  executor = nullptr;
}

CurrentExecutorScope::CurrentExecutorScope(ExecutorThread* executor)
    : previous_(t_scoped_executor) {
  t_scoped_executor = executor;
}

// Nested scopes on a thread must end in reverse order, since each puts back the pointer it found.
CurrentExecutorScope::~CurrentExecutorScope() {
  t_scoped_executor = previous_;
}
