// Holds one worker thread: starts it while no earlier one runs, and waits for it to end before the
// thread object is deleted.
#ifndef SHARED_PROCESS_WIN_THREAD_HELPER_H_
#define SHARED_PROCESS_WIN_THREAD_HELPER_H_

#include <memory>

#include "platform/win/types.h"

namespace mfc {
struct CRuntimeClass;
class CWinThread;
}  // namespace mfc

namespace Talvora {

class WinThreadHelper {
 public:
  using Routine = win::UINT (*)(void* argument);

  WinThreadHelper();
  WinThreadHelper(const WinThreadHelper&) = delete;
  WinThreadHelper& operator=(const WinThreadHelper&) = delete;
  // Waits for the thread.
  virtual ~WinThreadHelper();

  // A thread is held and has not ended.
  bool IsRunning() const;
  // Refused while the previous thread runs. With CREATE_SUSPENDED in `flags` the thread is left
  // suspended; otherwise true once it was resumed.
  bool Start(Routine routine,
             void* argument,
             int priority,
             win::UINT stack_size = 0,
             win::DWORD flags = 0,
             win::SECURITY_ATTRIBUTES* attributes = nullptr);
  // The same for a thread with a message loop, made from its run-time class (a class derived
  // from CWinThread and CObject).
  bool StartUIThread(const mfc::CRuntimeClass* thread_class,
                     int priority,
                     win::UINT stack_size = 0,
                     win::DWORD flags = 0,
                     win::SECURITY_ATTRIBUTES* attributes = nullptr);
  // Polls until the thread has ended, keeps the calling thread's last error and deletes the
  // thread object.
  void Wait();
  win::DWORD GetLastError() const { return last_error_; }

 private:
  // Keeps a thread made suspended and resumes it unless `flags` asked for a suspended start.
  bool Hold(mfc::CWinThread* thread, win::DWORD flags);

  std::unique_ptr<mfc::CWinThread> thread_;
  win::DWORD last_error_ = 0;
};

}  // namespace Talvora

#endif  // SHARED_PROCESS_WIN_THREAD_HELPER_H_
