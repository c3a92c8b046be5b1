// The threads of this process as the host lists them, by id, for tests that check that a
// component's threads end with it. A joined thread leaves the list a moment after its join, so
// the check for that waits, ten seconds at most.
#ifndef PLATFORM_WIN_TESTS_PROCESS_THREADS_H_
#define PLATFORM_WIN_TESTS_PROCESS_THREADS_H_

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace win::testing {

inline std::set<std::string> ProcessThreads() {
  std::set<std::string> threads;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    threads.insert(task.path().filename().string());
  return threads;
}

// Whether none of `threads` is listed any more, or none is within ten seconds.
inline bool ThreadsLeave(const std::set<std::string>& threads) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::set<std::string> now = ProcessThreads();
    if (std::none_of(threads.begin(), threads.end(),
                     [&now](const std::string& id) { return now.count(id) != 0; }))
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace win::testing

#endif  // PLATFORM_WIN_TESTS_PROCESS_THREADS_H_
