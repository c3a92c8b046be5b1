// An MFC-shaped thread object: a worker (a thread routine and its parameter) or a thread with a
// message loop (InitInstance, Run, ExitInstance). With m_bAutoDelete (the default) the object
// deletes itself, closing its handle, when its thread ends; otherwise its owner deletes it.
#ifndef PLATFORM_WIN_WIN_THREAD_H_
#define PLATFORM_WIN_WIN_THREAD_H_

#include "platform/win/message.h"
#include "platform/win/thread.h"
#include "platform/win/types.h"

namespace mfc {

using AFX_THREADPROC = win::UINT (*)(void* parameter);

class CWinThread {
 public:
  CWinThread();
  CWinThread(AFX_THREADPROC proc, void* parameter);
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  virtual ~CWinThread();

  win::BOOL CreateThread(win::DWORD flags = 0,
                         win::UINT stack_size = 0,
                         win::SECURITY_ATTRIBUTES* attributes = nullptr);
  win::DWORD ResumeThread();
  int GetThreadPriority();
  win::BOOL SetThreadPriority(int priority);
  operator win::HANDLE() const { return m_hThread; }

  // The thread-with-a-loop form: InitInstance (FALSE ends the thread through ExitInstance),
  // then Run, which pumps messages (calling OnIdle while none wait) until WM_QUIT and returns
  // ExitInstance's result.
  virtual win::BOOL InitInstance();
  virtual int ExitInstance();
  virtual int Run();
  virtual win::BOOL PreTranslateMessage(win::MSG* msg);
  virtual win::BOOL OnIdle(win::LONG count);
  // Gets and dispatches one message; FALSE on WM_QUIT.
  win::BOOL PumpMessage();

  win::HANDLE m_hThread = nullptr;
  win::DWORD m_nThreadID = 0;
  win::BOOL m_bAutoDelete = win::TRUE;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  void* m_pThreadParams = nullptr;
  win::MSG m_msgCur{};

 private:
  static win::DWORD ThreadEntry(void* self);
};

// Makes a worker thread running `proc(parameter)` with the priority; it starts at once unless
// `flags` holds CREATE_SUSPENDED. Null when the thread cannot be made.
CWinThread* AfxBeginThread(AFX_THREADPROC proc,
                           void* parameter,
                           int priority = win::THREAD_PRIORITY_NORMAL,
                           win::UINT stack_size = 0,
                           win::DWORD flags = 0,
                           win::SECURITY_ATTRIBUTES* attributes = nullptr);
// The CWinThread running the calling thread, or the one set with AfxSetMainThread for threads
// this class did not start; null when there is none.
CWinThread* AfxGetThread();
// Names the application's thread object (the main thread's), for AfxGetThread.
void AfxSetMainThread(CWinThread* thread);

}  // namespace mfc

#endif  // PLATFORM_WIN_WIN_THREAD_H_
