#include "platform/win/sync.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync_lock.h"
#include "platform/win/tests/test_machine.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace win {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(EventTest, AutoResetReleasesOneWaitAndManualResetStaysSet) {
  HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manual = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(automatic, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  CloseHandle(automatic);
  CloseHandle(manual);
}

TEST(EventTest, SetFromAnotherThreadEndsAnInfiniteWait) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([&] {
    std::this_thread::sleep_for(milliseconds(20));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(event);
}

TEST(WaitTest, AnyReturnsLowestSignalledIndexAndAllNeedsEveryObject) {
  HANDLE events[3] = {CreateEvent(nullptr, TRUE, FALSE, nullptr),
                      CreateEvent(nullptr, TRUE, TRUE, nullptr),
                      CreateEvent(nullptr, TRUE, TRUE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  auto start = steady_clock::now();
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_GE(steady_clock::now() - start, milliseconds(25));
  std::thread setter([&] {
    std::this_thread::sleep_for(milliseconds(10));
    SetEvent(events[0]);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, INFINITE), WAIT_OBJECT_0);
  setter.join();
  for (HANDLE event : events)
    CloseHandle(event);
}

TEST(WaitTest, WaitAllTakesNothingUntilEveryObjectIsSignalled) {
  HANDLE semaphore = CreateSemaphore(nullptr, 1, 1, nullptr);
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {semaphore, event};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  // The semaphore's count was not taken by the failed wait-all.
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  CloseHandle(semaphore);
  CloseHandle(event);
}

TEST(WaitTest, BadHandlesAndCountsFail) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForMultipleObjects(0, &event, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // One handle named twice, in either kind of wait.
  HANDLE set = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[] = {set, set};
  for (BOOL wait_all : {FALSE, TRUE}) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, wait_all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  CloseHandle(set);
}

TEST(MutexTest, OwnerReentersOthersWaitAndReleaseNeedsOwnership) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion 2
  DWORD other = 0;
  std::thread([&] {
    other = WaitForSingleObject(mutex, 0);
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread([&] { other = WaitForSingleObject(mutex, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(MutexTest, MutexOfAnEndedThreadIsAbandoned) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  HANDLE pair[2] = {CreateEvent(nullptr, TRUE, TRUE, nullptr), mutex};
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, pair, TRUE, 0), WAIT_ABANDONED_0 + 1);
  CloseHandle(pair[0]);
  CloseHandle(mutex);
}

TEST(SemaphoreTest, CountsDownAndRefusesReleasesPastTheMaximum) {
  HANDLE semaphore = CreateSemaphore(nullptr, 2, 3, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(semaphore);
}

// Each change of an event, mutex or semaphore wakes the threads waiting for it. Many threads
// hand work over through every kind of object and wait at once (any of several, all of several,
// auto- and manual-reset); a wait that found its object signalled only when it looked again by
// itself, without being woken, counts as a missed wakeup.
TEST(WaitTest, ManyThreadsHandingOverThroughEveryKindOfObjectMissNoWakeup) {
  const unsigned long missed_before = MissedWakeups();
  std::vector<std::thread> threads;
  const auto event = [](BOOL manual) { return CreateEvent(nullptr, manual, FALSE, nullptr); };

  // Ping-pong between two auto-reset events.
  HANDLE ping = event(FALSE);
  HANDLE pong = event(FALSE);
  constexpr int kRounds = 1000;
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(WaitForSingleObject(ping, INFINITE), WAIT_OBJECT_0);
      SetEvent(pong);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      SetEvent(ping);
      ASSERT_EQ(WaitForSingleObject(pong, INFINITE), WAIT_OBJECT_0);
    }
  });

  // A manual-reset gate opened for four threads at once; each says it passed, and the opener
  // waits for all of them before it closes the gate and lets them go on.
  HANDLE gate = event(TRUE);
  constexpr int kPassers = 4;
  constexpr int kGates = 150;
  HANDLE passed[kPassers];
  HANDLE resume[kPassers];
  for (int i = 0; i < kPassers; ++i) {
    passed[i] = event(FALSE);
    resume[i] = event(FALSE);
    threads.emplace_back([&, i] {
      for (int round = 0; round < kGates; ++round) {
        ASSERT_EQ(WaitForSingleObject(gate, INFINITE), WAIT_OBJECT_0);
        SetEvent(passed[i]);
        ASSERT_EQ(WaitForSingleObject(resume[i], INFINITE), WAIT_OBJECT_0);
      }
    });
  }
  threads.emplace_back([&] {
    for (int round = 0; round < kGates; ++round) {
      SetEvent(gate);
      ASSERT_EQ(WaitForMultipleObjects(kPassers, passed, TRUE, INFINITE), WAIT_OBJECT_0);
      ResetEvent(gate);
      for (HANDLE go : resume)
        SetEvent(go);
    }
  });

  // A wait for any of three events tells which one was set.
  HANDLE choices[3] = {event(FALSE), event(FALSE), event(FALSE)};
  HANDLE taken = event(FALSE);
  std::atomic<int> wrong_choices{0};
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      SetEvent(choices[(i * 7) % 3]);
      ASSERT_EQ(WaitForSingleObject(taken, INFINITE), WAIT_OBJECT_0);
    }
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      const DWORD which = WaitForMultipleObjects(3, choices, FALSE, INFINITE);
      if (which != WAIT_OBJECT_0 + static_cast<DWORD>((i * 7) % 3))
        ++wrong_choices;
      SetEvent(taken);
    }
  });

  // Items counted out through a semaphore to three takers, one stop token each at the end.
  HANDLE items = CreateSemaphore(nullptr, 0, 1 << 20, nullptr);
  constexpr int kItems = 900;
  constexpr int kTakers = 3;
  std::atomic<int> items_taken{0};
  for (int i = 0; i < kTakers; ++i) {
    threads.emplace_back([&] {
      for (;;) {
        ASSERT_EQ(WaitForSingleObject(items, INFINITE), WAIT_OBJECT_0);
        if (++items_taken > kItems)
          return;
      }
    });
  }
  threads.emplace_back([&] {
    for (int given = 0; given < kItems + kTakers;) {
      const LONG count = std::min(1 + given % 3, kItems + kTakers - given);
      ASSERT_TRUE(ReleaseSemaphore(items, count, nullptr));
      given += count;
    }
  });

  // A mutex handed among three threads.
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  int guarded = 0;
  constexpr int kEntries = 300;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      for (int entry = 0; entry < kEntries; ++entry) {
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        ++guarded;
        ASSERT_TRUE(ReleaseMutex(mutex));
      }
    });
  }

  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(wrong_choices, 0);
  EXPECT_EQ(items_taken, kItems + kTakers);
  EXPECT_EQ(guarded, 3 * kEntries);
  EXPECT_EQ(MissedWakeups(), missed_before);
  for (HANDLE handle : {ping, pong, gate, taken, items, mutex})
    CloseHandle(handle);
  for (int i = 0; i < kPassers; ++i) {
    CloseHandle(passed[i]);
    CloseHandle(resume[i]);
  }
  for (HANDLE choice : choices)
    CloseHandle(choice);
}

TEST(NamedObjectTest, SecondCreateOpensTheSameObject) {
  testing::TestMachine machine;
  HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "vrnl-test-named-event");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateEvent(nullptr, TRUE, FALSE, "Local\\vrnl-test-named-event");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenEvent(EVENT_ALL_ACCESS, FALSE, "vrnl-test-named-event");
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(SetEvent(first));
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
  EXPECT_EQ(CreateMutex(nullptr, FALSE, "vrnl-test-named-event"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(first);
  CloseHandle(second);
  CloseHandle(opened);
  // The last handle closed, the name is free again.
  EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "vrnl-test-named-event"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

struct ThreadProbe {
  HANDLE go;
  std::atomic<bool> ran{false};
};

DWORD ProbeThread(void* parameter) {
  auto* probe = static_cast<ThreadProbe*>(parameter);
  probe->ran = true;
  WaitForSingleObject(probe->go, INFINITE);
  return 42;
}

TEST(ThreadTest, SuspendedThreadRunsAfterResumeAndReportsItsExitCode) {
  ThreadProbe probe;
  probe.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ProbeThread, &probe, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(thread), id);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
  Sleep(20);
  EXPECT_FALSE(probe.ran);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
  SetEvent(probe.go);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.ran);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(thread);
  CloseHandle(probe.go);
}

DWORD ExitingThread(void*) {
  ExitThread(7);
}

TEST(ThreadTest, ExitThreadSetsTheExitCode) {
  HANDLE thread = CreateThread(nullptr, 0, ExitingThread, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 5));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A library's per-thread data, cleaned up when its thread ends, after the thread's own
// thread_local objects (as Qt cleans up its thread storage): the cleanup says when it has begun
// and waits to be let go.
struct LateCleanup {
  std::mutex lock;
  std::condition_variable changed;
  bool begun = false;
  bool let_go = false;
  bool done = false;

  // Lets a cleanup that has begun end before the data goes.
  ~LateCleanup() {
    LetGo();
    WaitFor(done);
  }

  void LetGo() {
    {
      std::lock_guard guard(lock);
      let_go = true;
    }
    changed.notify_all();
  }

  static void Run(void* parameter) {
    auto* cleanup = static_cast<LateCleanup*>(parameter);
    std::unique_lock guard(cleanup->lock);
    cleanup->begun = true;
    cleanup->changed.notify_all();
    cleanup->changed.wait_for(guard, std::chrono::seconds(10), [&] { return cleanup->let_go; });
    cleanup->done = true;
  }

  // Waits (ten seconds at most) for `flag`.
  bool WaitFor(const bool& flag) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return flag; });
  }
};

DWORD ThreadWithLateCleanup(void* parameter) {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, &LateCleanup::Run);
    return made;
  }();
  pthread_setspecific(key, parameter);
  return 3;
}

// A waiter that lets the process end once a thread's handle is signalled must not race the
// thread's last steps with the static destructors.
TEST(ThreadTest, HandleIsSignalledOnlyOnceThePerThreadCleanupOfLibrariesIsOver) {
  LateCleanup cleanup;
  HANDLE thread = CreateThread(nullptr, 0, ThreadWithLateCleanup, &cleanup, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(cleanup.WaitFor(cleanup.begun));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  cleanup.LetGo();
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  {
    std::lock_guard guard(cleanup.lock);
    EXPECT_TRUE(cleanup.done);
  }
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
}

DWORD ReturnsFive(void*) {
  return 5;
}

// A child of fork has only the forking thread; the threads it makes are still waited for.
// A fork while other threads wait: the child, which has none of them, waits and is woken as any
// process is, and setting its objects wakes no thread it does not have.
TEST(ThreadTest, AChildForkedWhileThreadsWaitWaitsAndWakesItsOwn) {
  HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::thread> waiting;
  for (int i = 0; i < 4; ++i) {
    waiting.emplace_back([&] {
      const HANDLE both[] = {never, release};
      WaitForMultipleObjects(2, both, FALSE, INFINITE);
    });
  }
  std::this_thread::sleep_for(milliseconds(50));
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto waits_in_the_child = [&] {
    ::alarm(60);  // a child that hangs ends, and fails
    HANDLE own = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::thread setter([&] { SetEvent(own); });
    const bool woken = WaitForSingleObject(own, 10000) == WAIT_OBJECT_0;
    setter.join();
    HANDLE thread = CreateThread(nullptr, 0, ReturnsFive, nullptr, 0, nullptr);
    SetEvent(never);
    return woken && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
  };
  EXPECT_EXIT(std::_Exit(waits_in_the_child() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  SetEvent(release);
  for (auto& thread : waiting)
    thread.join();
  CloseHandle(never);
  CloseHandle(release);
}

TEST(ThreadTest, AChildOfAForkWaitsForTheThreadsItMakes) {
  HANDLE before_fork = CreateThread(nullptr, 0, ReturnsFive, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(before_fork, 10000), WAIT_OBJECT_0);
  CloseHandle(before_fork);
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto made_and_waited = [] {
    HANDLE thread = CreateThread(nullptr, 0, ReturnsFive, nullptr, 0, nullptr);
    DWORD code = 0;
    return WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 &&
           GetExitCodeThread(thread, &code) && code == 5;
  };
  EXPECT_EXIT(std::_Exit(made_and_waited() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace win
