// Processes: every long operation is an object with an Initialize step that checks and prepares,
// an Execute step that does the work and a Finish step that cleans up, plus an error code and a
// status text. ExecTalvoraProcess can run Execute on a worker thread of its own.
#ifndef SHARED_PROCESS_TALVORA_PROCESS_H_
#define SHARED_PROCESS_TALVORA_PROCESS_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/win/types.h"

class TalvoraProcess {
 public:
  explicit TalvoraProcess(bool initialized);
  TalvoraProcess(const TalvoraProcess&) = delete;
  TalvoraProcess& operator=(const TalvoraProcess&) = delete;
  virtual ~TalvoraProcess();

  virtual win::DWORD GetErrorCode() const;
  virtual std::string GetStatusText() const;
  // False ends the process before it starts.
  virtual bool Initialize() = 0;
  virtual bool Execute() = 0;
  virtual void Finish() = 0;
  virtual void SetErrorCode(win::DWORD error);
  virtual void SetStatusText(const std::string& text);

  // 1 for the first process made in this process, then counting up.
  std::int32_t GetSerialNumber() const { return serial_number_; }
  bool IsInitialized() const { return initialized_; }

 protected:
  bool initialized_;

 private:
  std::int32_t serial_number_;
  std::atomic<win::DWORD> error_code_{0};
  mutable std::mutex status_text_mutex_;
  std::string status_text_;
};

class ExecTalvoraProcess : public TalvoraProcess {
 public:
  // Modes: 0 not runnable; 1 and 3 run Execute on the thread that runs the process; 2 and 4 on a
  // worker thread when started with a waiter or StartThread (4 is also queued by the runner).
  explicit ExecTalvoraProcess(int mode, int priority = 0);
  // Waits for a worker thread that is still running.
  ~ExecTalvoraProcess() override;

  // Subclasses call these bodies first.
  bool Initialize() override = 0;
  bool Execute() override = 0;
  void Finish() override = 0;

  // Starts Execute on a new worker thread (a single-threaded COM apartment). When the thread
  // cannot be made, the error code is set, the process counts as finished and the result is
  // false: Execute does not run and nobody should wait for it. While a thread started before is
  // still running, nothing is started: the result is false with the last error ERROR_BUSY, and
  // the process's own error code is left to the running Execute.
  bool StartThread();
  bool StartThread(int priority);
  // Waits for the worker thread, dispatching the calling thread's messages meanwhile. True when
  // the thread has ended (or there is none); false when the wait failed or WM_QUIT arrived.
  bool WaitPumpingMessages();
  // On failure the error code takes the system's error and the result is false.
  bool SetPriority(int priority);
  bool ResetPriority();
  // True when Execute runs on the application's main thread.
  bool IsOnMainThread() const;

  int GetMode() const { return mode_; }
  bool IsRunning() const { return running_; }
  bool IsFinished() const { return finished_; }
  bool HasSucceeded() const { return succeeded_; }
  win::DWORD GetExecutingThread() const { return executing_thread_; }
  bool HasThread() const { return thread_ != nullptr; }

 protected:
  // Makes the suspended worker thread; null with the last error set on failure.
  virtual win::HANDLE CreateWorkerThread(win::DWORD* thread_id);
  // The worker thread could not be made: keeps the error and ends the process, so that nobody
  // waits for it. A process that reports through a status also ends that status here.
  virtual void OnStartThreadFailed(win::DWORD error);

  std::atomic<bool> succeeded_{false};

 private:
  static win::DWORD WorkerThreadRoutine(void* parameter);
  void JoinThread();

  win::HANDLE thread_ = nullptr;
  int mode_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{true};
  std::atomic<win::DWORD> executing_thread_{0};
  int default_priority_;
  int current_priority_;
};

#endif  // SHARED_PROCESS_TALVORA_PROCESS_H_
