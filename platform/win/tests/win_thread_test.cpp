#include "platform/win/win_thread.h"

#include <gtest/gtest.h>

#include "platform/win/error.h"
#include "platform/win/waitable.h"

namespace mfc {
namespace {

win::UINT Worker(void* parameter) {
  *static_cast<bool*>(parameter) = AfxGetThread() != nullptr;
  return 21;
}

TEST(WinThreadTest, SuspendedWorkerWithoutAutoDeleteIsJoinedAndDeletedByItsOwner) {
  bool saw_itself = false;
  CWinThread* thread = AfxBeginThread(Worker, &saw_itself, win::THREAD_PRIORITY_BELOW_NORMAL, 0,
                                      win::CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = win::FALSE;
  EXPECT_EQ(thread->GetThreadPriority(), win::THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(win::WaitForSingleObject(thread->m_hThread, 20), win::WAIT_TIMEOUT);
  thread->ResumeThread();
  EXPECT_EQ(win::WaitForSingleObject(thread->m_hThread, win::INFINITE), win::WAIT_OBJECT_0);
  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 21u);
  EXPECT_TRUE(saw_itself);
  delete thread;
}

// A thread with a message loop that counts its idle calls and ends at WM_QUIT.
class LoopThread : public CWinThread {
 public:
  win::BOOL InitInstance() override { return win::TRUE; }
  win::BOOL OnIdle(win::LONG count) override {
    if (count == 0)
      ++idle_runs;
    return win::FALSE;
  }
  win::BOOL PreTranslateMessage(win::MSG* msg) override {
    if (msg->message == win::WM_USER)
      ++user_messages;
    return win::FALSE;
  }
  int ExitInstance() override { return 30 + user_messages; }

  int idle_runs = 0;
  int user_messages = 0;
};

TEST(WinThreadTest, LoopThreadRunsUntilQuitAndAutoDeletes) {
  auto* thread = new LoopThread;
  ASSERT_TRUE(thread->CreateThread(win::CREATE_SUSPENDED));
  win::HANDLE handle = nullptr;
  ASSERT_TRUE(win::DuplicateHandle(nullptr, thread->m_hThread, nullptr, &handle, 0, win::FALSE,
                                   win::DUPLICATE_SAME_ACCESS));
  win::DWORD id = thread->m_nThreadID;
  thread->ResumeThread();  // from here the thread owns the object
  EXPECT_TRUE(win::PostThreadMessage(id, win::WM_USER, 0, 0));
  EXPECT_TRUE(win::PostThreadMessage(id, win::WM_USER, 0, 0));
  EXPECT_TRUE(win::PostThreadMessage(id, win::WM_QUIT, 0, 0));
  EXPECT_EQ(win::WaitForSingleObject(handle, 10000), win::WAIT_OBJECT_0);
  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 32u);
  win::CloseHandle(handle);
}

}  // namespace
}  // namespace mfc
