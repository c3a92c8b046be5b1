// Runs a process for the length of a scope: Initialize and Execute on construction, Finish at
// the end.
#ifndef SHARED_PROCESS_AUTO_RUN_PROCESS_H_
#define SHARED_PROCESS_AUTO_RUN_PROCESS_H_

class ExecTalvoraProcess;
class Signal;

class AutoRunProcess {
 public:
  // With a waiter, a process of mode 2 or 4 runs on its worker thread while the waiter waits;
  // otherwise Execute runs inline. A worker thread that cannot be started is not waited for.
  explicit AutoRunProcess(ExecTalvoraProcess& process, Signal* waiter = nullptr);
  AutoRunProcess(const AutoRunProcess&) = delete;
  AutoRunProcess& operator=(const AutoRunProcess&) = delete;
  ~AutoRunProcess();

  bool IsInitialized() const { return initialized_; }

 private:
  ExecTalvoraProcess& process_;
  bool initialized_;
};

// Runs the process to its end on this thread (Initialize, Execute when that succeeded, Finish):
// whether Execute answered true with the succeeded flag set.
bool RunProcessToEnd(ExecTalvoraProcess& process);

#endif  // SHARED_PROCESS_AUTO_RUN_PROCESS_H_
