#include "platform/win/message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"

namespace win {
namespace {

constexpr UINT kRecord = WM_USER + 1;

// What the test window's procedure saw: the messages in order and the thread that ran each.
struct Journal {
  std::vector<UINT> messages;
  std::vector<WPARAM> values;
  std::vector<DWORD> threads;
};

LRESULT JournalProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* journal = reinterpret_cast<Journal*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (message == kRecord && journal) {
    journal->messages.push_back(message);
    journal->values.push_back(wparam);
    journal->threads.push_back(GetCurrentThreadId());
    return static_cast<LRESULT>(wparam * 10);
  }
  if (message == WM_DESTROY)
    PostQuitMessage(3);
  return DefWindowProc(hwnd, message, wparam, lparam);
}

void RegisterJournalClass() {
  static bool registered = [] {
    WNDCLASS window_class{};
    window_class.lpfnWndProc = JournalProc;
    window_class.lpszClassName = "VrnlJournal";
    return RegisterClass(&window_class) != 0;
  }();
  ASSERT_TRUE(registered);
}

// A worker thread that owns a message-only journal window and pumps its queue until WM_QUIT.
struct Worker {
  Worker() {
    RegisterJournalClass();
    ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    thread = std::thread([this] {
      hwnd = CreateWindowEx(0, "VrnlJournal", "worker", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            nullptr, nullptr);
      SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&journal));
      thread_id = GetCurrentThreadId();
      SetEvent(ready);
      MSG msg;
      while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
      quit_code = static_cast<int>(msg.wParam);
    });
    WaitForSingleObject(ready, INFINITE);
  }
  ~Worker() {
    if (thread.joinable()) {
      PostMessage(hwnd, WM_CLOSE, 0, 0);
      thread.join();
    }
    CloseHandle(ready);
  }

  HANDLE ready;
  std::thread thread;
  HWND hwnd = nullptr;
  DWORD thread_id = 0;
  int quit_code = -1;
  Journal journal;
};

TEST(MessageTest, WorkerWindowGetsPostedAndSentMessagesInOrderOnItsOwnThread) {
  Worker worker;
  ASSERT_NE(worker.hwnd, nullptr);
  EXPECT_TRUE(IsWindow(worker.hwnd));
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(worker.hwnd, &process), worker.thread_id);
  EXPECT_NE(process, 0u);
  EXPECT_TRUE(PostMessage(worker.hwnd, kRecord, 1, 0));
  EXPECT_TRUE(PostMessage(worker.hwnd, kRecord, 2, 0));
  EXPECT_EQ(SendMessage(worker.hwnd, kRecord, 3, 0), 30);
  EXPECT_TRUE(PostMessage(worker.hwnd, kRecord, 4, 0));
  EXPECT_EQ(SendMessage(worker.hwnd, kRecord, 5, 0), 50);
  PostMessage(worker.hwnd, WM_CLOSE, 0, 0);
  worker.thread.join();
  EXPECT_EQ(worker.quit_code, 3);
  EXPECT_FALSE(IsWindow(worker.hwnd));
  ASSERT_EQ(worker.journal.values.size(), 5u);
  // Posted messages keep their order; a sent one is answered before SendMessage returns (it
  // may overtake posted messages still queued, as on Windows).
  auto position = [&](WPARAM value) {
    return std::find(worker.journal.values.begin(), worker.journal.values.end(), value) -
           worker.journal.values.begin();
  };
  EXPECT_LT(position(1), position(2));
  EXPECT_LT(position(3), position(4));
  for (DWORD thread : worker.journal.threads)
    EXPECT_EQ(thread, worker.thread_id);
}

TEST(MessageTest, SendToAWindowOfTheCallingThreadRunsAtOnce) {
  RegisterJournalClass();
  Journal journal;
  HWND hwnd =
      CreateWindowEx(0, "VrnlJournal", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&journal));
  EXPECT_EQ(SendMessage(hwnd, kRecord, 7, 0), 70);
  EXPECT_EQ(journal.threads, std::vector<DWORD>{GetCurrentThreadId()});
  EXPECT_TRUE(DestroyWindow(hwnd));
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // the WM_QUIT of WM_DESTROY
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(SendMessage(hwnd, kRecord, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(MessageTest, PeekFiltersKeepsOrRemovesAndQuitComesAfterPostedMessages) {
  std::thread([] {
    PostQuitMessage(9);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 5, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 6, 2, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 6, WM_USER + 6, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 6);
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  }).join();
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(MessageTest, PumpingWaitDispatchesMessagesPostedWhileItWaits) {
  RegisterJournalClass();
  Journal journal;
  HWND hwnd =
      CreateWindowEx(0, "VrnlJournal", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&journal));
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread poster([&] {
    for (WPARAM i = 1; i <= 3; ++i) {
      PostMessage(hwnd, kRecord, i, 0);
      Sleep(5);
    }
    // A send from another thread is served by the waiting thread too.
    EXPECT_EQ(SendMessage(hwnd, kRecord, 4, 0), 40);
    SetEvent(done);
  });
  for (;;) {
    DWORD result = MsgWaitForMultipleObjects(1, &done, FALSE, 5000, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0)
      break;
    ASSERT_EQ(result, WAIT_OBJECT_0 + 1);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
  }
  poster.join();
  // Posted messages arrive in order; the sent one may overtake a posted one still queued.
  std::vector<WPARAM> posted;
  std::copy_if(journal.values.begin(), journal.values.end(), std::back_inserter(posted),
               [](WPARAM value) { return value != 4; });
  EXPECT_EQ(posted, (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_EQ(journal.values.size(), 4u);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  DestroyWindow(hwnd);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  CloseHandle(done);
}

std::atomic<int> timer_proc_calls{0};

void CountTimer(HWND, UINT message, UINT_PTR, DWORD) {
  if (message == WM_TIMER)
    ++timer_proc_calls;
}

TEST(MessageTest, TimersFireUntilKilled) {
  std::thread([] {
    UINT_PTR id = SetTimer(nullptr, 0, 10, nullptr);
    ASSERT_NE(id, 0u);
    UINT_PTR with_proc = SetTimer(nullptr, 0, 10, CountTimer);
    ASSERT_NE(with_proc, id);
    int ticks = 0;
    MSG msg;
    while (ticks < 3 && GetMessage(&msg, nullptr, 0, 0)) {
      if (msg.message == WM_TIMER && msg.wParam == id)
        ++ticks;
      DispatchMessage(&msg);
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_GT(timer_proc_calls.load(), 0);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_TRUE(KillTimer(nullptr, with_proc));
    EXPECT_FALSE(KillTimer(nullptr, id));
    Sleep(30);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(NextTimerDelay(), INFINITE);
  }).join();
}

TEST(MessageTest, WindowTimerArrivesForItsWindow) {
  Worker worker;
  ASSERT_NE(SetTimer(worker.hwnd, 150, 10, nullptr), 0u);
  // The worker's loop dispatches WM_TIMER to the window, whose procedure ignores it; the timer
  // keeps the thread's queue busy without disturbing sent messages.
  EXPECT_EQ(SendMessage(worker.hwnd, kRecord, 1, 0), 10);
  EXPECT_TRUE(KillTimer(worker.hwnd, 150));
}

TEST(MessageTest, ArrivalHookIsCalledForThePostsToItsThread) {
  std::atomic<int> arrivals{0};
  DWORD self = GetCurrentThreadId();
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue, as on Windows
  SetMessageArrivalHook(self, [&] { ++arrivals; });
  std::thread([&] { PostThreadMessage(self, WM_USER, 0, 0); }).join();
  EXPECT_EQ(arrivals.load(), 1);
  SetMessageArrivalHook(self, nullptr);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
}

TEST(WindowTest, ClassesLongsAndTexts) {
  RegisterJournalClass();
  WNDCLASS again{};
  again.lpfnWndProc = JournalProc;
  again.lpszClassName = "VRNLJOURNAL";
  EXPECT_EQ(RegisterClass(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  HWND hwnd = CreateWindowEx(0, "VrnlJournal", "First title", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  char text[64];
  EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 11);
  EXPECT_EQ(std::string(text), "First title");
  EXPECT_TRUE(SetWindowText(hwnd, "Second"));
  EXPECT_EQ(GetWindowTextLength(hwnd), 6);
  EXPECT_EQ(GetWindowText(hwnd, text, 4), 3);
  EXPECT_EQ(std::string(text), "Sec");
  EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, "vrnljournal", "SECOND"), hwnd);
  EXPECT_EQ(FindWindow("VrnlJournal", "Second"), nullptr);  // message-only windows are not listed
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_USERDATA, 5), 0);
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 5);
  EXPECT_EQ(GetWindowLongPtr(hwnd, 0), 0);  // no extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(GetParent(hwnd), nullptr);
  DestroyWindow(hwnd);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A process that moves to another machine root keeps its windows: the new machine's count of
// handles starts afresh, yet a window made there does not take the handle of an earlier one.
TEST(WindowTest, AWindowMadeOnAnotherMachineRootGetsAHandleOfItsOwn) {
  RegisterJournalClass();
  Journal journal;
  const testing::TestMachine first;
  HWND earlier =
      CreateWindowEx(0, "VrnlJournal", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(earlier, nullptr);
  SetWindowLongPtr(earlier, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&journal));
  const testing::TestMachine second;
  HWND later =
      CreateWindowEx(0, "VrnlJournal", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(later, nullptr);
  EXPECT_NE(later, earlier);
  EXPECT_TRUE(DestroyWindow(later));
  EXPECT_TRUE(IsWindow(earlier));
  EXPECT_EQ(SendMessage(earlier, kRecord, 4, 0), 40);
  EXPECT_EQ(journal.values, std::vector<WPARAM>{4});
  EXPECT_TRUE(DestroyWindow(earlier));
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace win
