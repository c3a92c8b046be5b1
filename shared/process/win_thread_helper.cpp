/*
 * Creates each thread suspended, takes over its object in Hold and only then lets it run. Start
 * and StartUIThread differ just in how the thread is made. Wait, which the destructor also calls,
 * polls the thread handle and then deletes the object.
 */
#include "shared/process/win_thread_helper.h"

#include "platform/mfc/ui_thread.h"
#include "platform/win/error.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/win_thread.h"

namespace Talvora {
namespace {

// How often Wait looks whether the thread has ended.
constexpr win::DWORD kWaitPollMilliseconds = 100;

}  // namespace

WinThreadHelper::WinThreadHelper() = default;

WinThreadHelper::~WinThreadHelper() {
  Wait();
}

bool WinThreadHelper::IsRunning() const {
  // A timeout after one millisecond means the thread has not ended; a suspended thread counts as
  // running too.
  return thread_ && win::WaitForSingleObject(thread_->m_hThread, 1) == win::WAIT_TIMEOUT;
}

bool WinThreadHelper::Start(Routine routine,
                            void* argument,
                            int priority,
                            win::UINT stack_size,
                            win::DWORD flags,
                            win::SECURITY_ATTRIBUTES* attributes) {
  if (IsRunning())
    return false;
  return Hold(mfc::AfxBeginThread(routine, argument, priority, stack_size,
                                  flags | win::CREATE_SUSPENDED, attributes),
              flags);
}

bool WinThreadHelper::StartUIThread(const mfc::CRuntimeClass* thread_class,
                                    int priority,
                                    win::UINT stack_size,
                                    win::DWORD flags,
                                    win::SECURITY_ATTRIBUTES* attributes) {
  if (IsRunning())
    return false;
  return Hold(mfc::AfxBeginThread(thread_class, priority, stack_size, flags | win::CREATE_SUSPENDED,
                                  attributes),
              flags);
}

// Made suspended, so that the thread cannot end and delete itself before it is told not to.
bool WinThreadHelper::Hold(mfc::CWinThread* thread, win::DWORD flags) {
  // Also deletes the object of an earlier thread that ended without a Wait.
  thread_.reset(thread);
  if (!thread_)
    return false;
  // With auto-delete off, the object and its handle outlive the thread, which IsRunning relies on.
  thread_->m_bAutoDelete = win::FALSE;
  if (flags & win::CREATE_SUSPENDED)
    return true;
  // ResumeThread returns the previous suspend count, so 1 means the thread now runs.
  return thread_->ResumeThread() == 1;
}

void WinThreadHelper::Wait() {
  while (IsRunning())
    win::Sleep(kWaitPollMilliseconds);
  // Read before the reset, because deleting the thread object may change the last error.
  last_error_ = win::GetLastError();
  thread_.reset();
}

}  // namespace Talvora
