/*
 * Starts real threads through the helper and checks that it holds one at a time, waits for its end
 * and can then be used again. Plain workers are steered by an event or a short sleep, while the
 * user interface thread quits by itself. Results come back through atomics, since they are written
 * on the other thread.
 */
#include "shared/process/win_thread_helper.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/mfc/object.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/win_thread.h"

namespace {

using Talvora::WinThreadHelper;

// A worker that runs until its event is set, then counts itself finished.
struct Gate {
  // Manual reset and initially unset: once set, the event stays set, so the second worker in the
  // test passes straight through.
  Gate() : release(win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr)) {}
  ~Gate() { win::CloseHandle(release); }

  static win::UINT Run(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    win::WaitForSingleObject(gate->release, win::INFINITE);
    ++gate->finished;
    return 0;
  }

  win::HANDLE release;
  std::atomic<int> finished{0};
};

TEST(WinThreadHelperTest, SecondStartIsRefusedWhileTheThreadRuns) {
  Gate gate;
  // Declared after the gate and so destroyed first: its destructor waits for the worker before the
  // event handle is closed.
  WinThreadHelper helper;
  EXPECT_FALSE(helper.IsRunning());
  ASSERT_TRUE(helper.Start(&Gate::Run, &gate, win::THREAD_PRIORITY_NORMAL));
  EXPECT_TRUE(helper.IsRunning());
  EXPECT_FALSE(helper.Start(&Gate::Run, &gate, win::THREAD_PRIORITY_NORMAL));

  win::SetEvent(gate.release);
  // Wait keeps the last error of the thread that calls it, not the worker's, so it is set here
  // just before the call.
  win::SetLastError(win::ERROR_ACCESS_DENIED);
  helper.Wait();
  EXPECT_EQ(gate.finished, 1);
  EXPECT_EQ(helper.GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(helper.IsRunning());

  // The thread object is gone: the next start makes a new thread.
  ASSERT_TRUE(helper.Start(&Gate::Run, &gate, win::THREAD_PRIORITY_NORMAL));
  helper.Wait();
  EXPECT_EQ(gate.finished, 2);
}

// The worker is still busy when the holder goes out of scope.
TEST(WinThreadHelperTest, DestructorWaitsForTheThread) {
  std::atomic<bool> finished{false};
  auto busy = [](void* argument) -> win::UINT {
    // Long enough that a destructor that did not wait would leave the flag false at the check.
    win::Sleep(150);
    *static_cast<std::atomic<bool>*>(argument) = true;
    return 0;
  };
  {
    WinThreadHelper helper;
    ASSERT_TRUE(helper.Start(busy, &finished, win::THREAD_PRIORITY_NORMAL));
  }
  EXPECT_TRUE(finished);
}

// A thread with a message loop, made from its run-time class.
class LoopThread : public mfc::CWinThread, public mfc::CObject {
  DECLARE_DYNCREATE(LoopThread)

 public:
  win::BOOL InitInstance() override {
    ++started;
    // The quit message is already queued when the loop starts, so the loop ends at once and
    // ExitInstance returns 7.
    win::PostQuitMessage(7);
    return win::TRUE;
  }
  int ExitInstance() override {
    exit_code = CWinThread::ExitInstance();
    return exit_code;
  }

  static std::atomic<int> started;
  static std::atomic<int> exit_code;
};
IMPLEMENT_DYNCREATE(LoopThread, mfc::CObject)
std::atomic<int> LoopThread::started{0};
std::atomic<int> LoopThread::exit_code{0};

// Creatable by name, but no thread.
class NotAThread : public mfc::CObject {
  DECLARE_DYNCREATE(NotAThread)
};
IMPLEMENT_DYNCREATE(NotAThread, mfc::CObject)

TEST(WinThreadHelperTest, UserInterfaceThreadRunsItsLoopUntilItQuits) {
  WinThreadHelper helper;
  ASSERT_TRUE(helper.StartUIThread(RUNTIME_CLASS(LoopThread), win::THREAD_PRIORITY_NORMAL));
  helper.Wait();
  EXPECT_EQ(LoopThread::started, 1);
  EXPECT_EQ(LoopThread::exit_code, 7);
  // The class can be created but is no CWinThread, so no thread is made and the helper holds
  // nothing.
  EXPECT_FALSE(helper.StartUIThread(RUNTIME_CLASS(NotAThread), win::THREAD_PRIORITY_NORMAL));
  EXPECT_FALSE(helper.IsRunning());
}

}  // namespace
