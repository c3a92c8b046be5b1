// A running program found by process id or executable name, with its top-level windows; it can
// be closed the way the system closes programs at log-off, and ended if need be.
#ifndef SHARED_FILES_RUNNING_PROCESS_H_
#define SHARED_FILES_RUNNING_PROCESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

class RunningProcess {
 public:
  // Flags of Close and CloseWindows.
  static constexpr int kContinueOnRefusal = 1;
  static constexpr int kLogOff = 2;
  static constexpr int kCloseAfterEnd = 4;
  // Called before asking a window (window, 0, false) and after (window, answer, true).
  using Observer = std::function<void(win::HWND window, win::LRESULT answer, bool asked)>;

  explicit RunningProcess(win::DWORD process_id);
  explicit RunningProcess(const std::string& executable_name);
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;
  ~RunningProcess();

  bool IsFound() const { return found_; }
  std::int32_t GetProcessId() const { return process_id_; }
  const std::vector<win::HWND>& GetWindows() const { return windows_; }
  bool IsRunning();
  win::DWORD GetExitCode();
  bool Close(int flags, const Observer& observer = nullptr);
  bool CloseWindows(int flags, const Observer& observer = nullptr);

 private:
  void Open(win::DWORD process_id);
  void FindByName(std::string name);
  void FindThroughToolHelp(const std::string& name);
  void FindThroughPerformanceData(const std::string& name, bool old_nt);
  // Takes the process of a matching entry; an id of 0 (the idle process) is found, not opened.
  void Found(win::DWORD process_id);
  void CollectWindows();

  std::int32_t process_id_ = 0;
  std::string name_;
  std::vector<win::HWND> windows_;
  win::HANDLE process_ = nullptr;
  bool found_ = false;
};

#endif  // SHARED_FILES_RUNNING_PROCESS_H_
