// The user-interface-thread form of AfxBeginThread: the thread object is made from a run-time
// class and runs its message loop (InitInstance, Run, ExitInstance). The class derives from
// CWinThread and from CObject, which gives it its run-time class here.
#ifndef PLATFORM_MFC_UI_THREAD_H_
#define PLATFORM_MFC_UI_THREAD_H_

#include "platform/mfc/object.h"
#include "platform/win/win_thread.h"

namespace mfc {

// Null when the class cannot be created, is no CWinThread, or the thread cannot be made. The
// thread starts at once unless `flags` holds CREATE_SUSPENDED.
CWinThread* AfxBeginThread(const CRuntimeClass* thread_class,
                           int priority = win::THREAD_PRIORITY_NORMAL,
                           win::UINT stack_size = 0,
                           win::DWORD flags = 0,
                           win::SECURITY_ATTRIBUTES* attributes = nullptr);

}  // namespace mfc

#endif  // PLATFORM_MFC_UI_THREAD_H_
