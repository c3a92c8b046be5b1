#include "platform/win/win_thread.h"

#include "platform/win/handle_table.h"

namespace mfc {
namespace {

thread_local CWinThread* current_thread = nullptr;
CWinThread* main_thread = nullptr;

}  // namespace

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, void* parameter)
    : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}

CWinThread::~CWinThread() {
  if (m_hThread)
    win::CloseHandle(m_hThread);
  if (main_thread == this)
    main_thread = nullptr;
}

win::DWORD CWinThread::ThreadEntry(void* self) {
  auto* thread = static_cast<CWinThread*>(self);
  current_thread = thread;
  win::DWORD code;
  if (thread->m_pfnThreadProc)
    code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  else if (thread->InitInstance())
    code = static_cast<win::DWORD>(thread->Run());
  else
    code = static_cast<win::DWORD>(thread->ExitInstance());
  current_thread = nullptr;
  if (thread->m_bAutoDelete)
    delete thread;
  return code;
}

win::BOOL CWinThread::CreateThread(win::DWORD flags,
                                   win::UINT stack_size,
                                   win::SECURITY_ATTRIBUTES* attributes) {
  m_hThread = win::CreateThread(attributes, stack_size, &CWinThread::ThreadEntry, this,
                                flags | win::CREATE_SUSPENDED, &m_nThreadID);
  if (!m_hThread)
    return win::FALSE;
  if (!(flags & win::CREATE_SUSPENDED))
    win::ResumeThread(m_hThread);
  return win::TRUE;
}

win::DWORD CWinThread::ResumeThread() {
  return win::ResumeThread(m_hThread);
}

int CWinThread::GetThreadPriority() {
  return win::GetThreadPriority(m_hThread);
}

win::BOOL CWinThread::SetThreadPriority(int priority) {
  return win::SetThreadPriority(m_hThread, priority);
}

win::BOOL CWinThread::InitInstance() {
  return win::FALSE;
}

int CWinThread::ExitInstance() {
  return static_cast<int>(m_msgCur.wParam);
}

win::BOOL CWinThread::PreTranslateMessage(win::MSG*) {
  return win::FALSE;
}

win::BOOL CWinThread::OnIdle(win::LONG) {
  return win::FALSE;
}

win::BOOL CWinThread::PumpMessage() {
  if (!win::GetMessage(&m_msgCur, nullptr, 0, 0))
    return win::FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    win::TranslateMessage(&m_msgCur);
    win::DispatchMessage(&m_msgCur);
  }
  return win::TRUE;
}

int CWinThread::Run() {
  for (;;) {
    win::LONG idle_count = 0;
    win::MSG peeked;
    while (!win::PeekMessage(&peeked, nullptr, 0, 0, win::PM_NOREMOVE) && OnIdle(idle_count++)) {
    }
    do {
      if (!PumpMessage())
        return ExitInstance();
    } while (win::PeekMessage(&peeked, nullptr, 0, 0, win::PM_NOREMOVE));
  }
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc,
                           void* parameter,
                           int priority,
                           win::UINT stack_size,
                           win::DWORD flags,
                           win::SECURITY_ATTRIBUTES* attributes) {
  auto* thread = new CWinThread(proc, parameter);
  if (!thread->CreateThread(flags | win::CREATE_SUSPENDED, stack_size, attributes)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(flags & win::CREATE_SUSPENDED))
    thread->ResumeThread();
  return thread;
}

CWinThread* AfxGetThread() {
  return current_thread ? current_thread : main_thread;
}

void AfxSetMainThread(CWinThread* thread) {
  main_thread = thread;
}

}  // namespace mfc
