// A worker thread that any thread may wait for, once or many times; the first wait joins it.
// Waiting from the thread itself returns at once. Destroying an unjoined thread joins it.
#ifndef ENGINE_NETWORK_JOINABLE_THREAD_H_
#define ENGINE_NETWORK_JOINABLE_THREAD_H_

#include <mutex>
#include <thread>
#include <utility>

class JoinableThread {
 public:
  template <class Function>
  explicit JoinableThread(Function function)
      : thread_(std::move(function)), id_(thread_.get_id()) {}
  JoinableThread(const JoinableThread&) = delete;
  JoinableThread& operator=(const JoinableThread&) = delete;
  ~JoinableThread();

  void Join();
  // True on the thread itself.
  bool IsCurrentThread() const { return id_ == std::this_thread::get_id(); }

 private:
  std::mutex mutex_;
  std::thread thread_;
  const std::thread::id id_;
};

#endif  // ENGINE_NETWORK_JOINABLE_THREAD_H_
