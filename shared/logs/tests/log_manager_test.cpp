// The process's log manager: its life, the logs it suspends and the binding the engine installs.
#include "shared/logs/log_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shared/logs/tests/log_test_support.h"

namespace {

// Counts the manager's calls and keeps the last path recorded. Apply gives the debug log a path,
// as an engine's options would.
class CountingBinding : public LogManager::OptionsBinding {
 public:
  void Apply(LogManager& manager) override {
    ++applied;
    manager.GetDebugLog().SetPath("C:\\Logs\\debug.log");
  }
  void Detach(LogManager&) override { ++detached; }
  void RecordLastEventLog(const std::string& path) override { last_event_log = path; }

  int applied = 0;
  int detached = 0;
  std::string last_event_log;
};

using LogManagerTest = LogTest;

// Two Initialize calls share one manager and apply the options once; the first Terminate leaves it
// in place and the second detaches the binding and destroys it.
TEST_F(LogManagerTest, OneManagerBetweenTheFirstInitializeAndTheLastTerminate) {
  CountingBinding binding;
  LogManager::SetOptionsBinding(&binding);
  EXPECT_EQ(LogManager::GetInstance(), nullptr);
  LogManager::Initialize();
  LogManager* manager = LogManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  LogManager::Initialize();
  EXPECT_EQ(LogManager::GetInstance(), manager);
  EXPECT_EQ(binding.applied, 1);
  EXPECT_EQ(manager->GetLog(LogManager::kDebugLog), &manager->GetDebugLog());
  EXPECT_EQ(manager->GetLog(LogManager::kEventLog), &manager->GetEventLog());
  // 4 is the first number past kEventLog.
  EXPECT_EQ(manager->GetLog(4), nullptr);

  manager->GetEventLog().SetPath("C:\\Logs\\event.log");
  manager->CloseLogs();
  // The path is recorded although no event was written.
  EXPECT_EQ(binding.last_event_log, "C:\\Logs\\event.log");

  LogManager::Terminate();
  EXPECT_EQ(LogManager::GetInstance(), manager);
  LogManager::Terminate();
  EXPECT_EQ(LogManager::GetInstance(), nullptr);
  EXPECT_EQ(binding.detached, 1);
  LogManager::Terminate();  // one too many changes nothing
  // The globals keep a bare pointer, so it must be removed before `binding` goes out of scope.
  LogManager::SetOptionsBinding(nullptr);
}

// No binding is installed here, so the test sets the paths itself.
TEST_F(LogManagerTest, SuspendingLeavesTheNetworkLogWriting) {
  LogManager::Initialize();
  LogManager& manager = *LogManager::GetInstance();
  manager.GetDebugLog().SetPath("C:\\Logs\\debug.log");
  manager.GetNetworkLog().SetPath("C:\\Logs\\network.log");
  manager.SuspendLogs();
  EXPECT_FALSE(manager.GetDebugLog().IsActive());
  EXPECT_FALSE(manager.GetEventLog().IsActive());
  EXPECT_FALSE(manager.GetTreeLog().IsActive());
  manager.GetDebugLog().Write("dropped", 0);
  manager.GetNetworkLog().Write("kept", 0);
  // Needed for more than the next write: Close and Delete do nothing on a log that is still
  // suspended.
  manager.ResumeLogs();
  manager.GetDebugLog().Write("after", 0);
  manager.CloseLogs();
  EXPECT_EQ(WithoutTimes(Read("debug.log")), "<time>\r\n\r\nafter\r\n<time>\r\n");
  EXPECT_EQ(WithoutTimes(Read("network.log")), "<time>\r\n\r\nkept\r\n<time>\r\n");
  manager.DeleteLogs();
  EXPECT_FALSE(Exists("debug.log"));
  EXPECT_FALSE(Exists("network.log"));
  LogManager::Terminate();
}

// Four threads add and drop 200 uses each while the test holds one of its own. That use keeps the
// count above zero, so the manager a thread gets from GetInstance stays alive while it is used.
TEST_F(LogManagerTest, EnginesStartingAndEndingOnManyThreadsKeepOneCount) {
  LogManager::Initialize();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        LogManager::Initialize();
        if (LogManager* manager = LogManager::GetInstance())
          manager->GetDebugLog().IsActive();
        LogManager::Terminate();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_NE(LogManager::GetInstance(), nullptr);
  // Drops the last use. The null that follows shows that none of the 800 pairs left the count too
  // high.
  LogManager::Terminate();
  EXPECT_EQ(LogManager::GetInstance(), nullptr);
}

}  // namespace
