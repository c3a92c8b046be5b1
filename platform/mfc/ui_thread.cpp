#include "platform/mfc/ui_thread.h"

#include <memory>

#include "platform/win/error.h"

namespace mfc {

CWinThread* AfxBeginThread(const CRuntimeClass* thread_class,
                           int priority,
                           win::UINT stack_size,
                           win::DWORD flags,
                           win::SECURITY_ATTRIBUTES* attributes) {
  std::unique_ptr<CObject> object(thread_class ? thread_class->CreateObject() : nullptr);
  auto* thread = dynamic_cast<CWinThread*>(object.get());
  if (!thread) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!thread->CreateThread(flags | win::CREATE_SUSPENDED, stack_size, attributes))
    return nullptr;
  object.release();
  thread->SetThreadPriority(priority);
  if (!(flags & win::CREATE_SUSPENDED))
    thread->ResumeThread();
  return thread;
}

}  // namespace mfc
