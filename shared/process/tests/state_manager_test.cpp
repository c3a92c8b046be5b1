#include "shared/process/state_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "shared/process/process_interfaces.h"

namespace {

using Manager = TStateManager<VirtualExclusiveAccess<CriticalSection>, IState>;

// Records its entries and exits; an exit can wait until the test lets it go on.
class RecordingState : public IState {
 public:
  RecordingState(std::string name, std::vector<std::string>* trace, Manager* manager)
      : name_(std::move(name)), trace_(trace), manager_(manager) {}
  void OnEnter() override {
    trace_->push_back("enter " + name_ + (manager_->GetNextState() == this ? " (next)" : ""));
  }
  void OnExit() override {
    exiting_ = true;
    while (hold_exit_)
      std::this_thread::yield();
    trace_->push_back("exit " + name_);
  }

  std::atomic<bool> hold_exit_{false};
  std::atomic<bool> exiting_{false};

 private:
  std::string name_;
  std::vector<std::string>* trace_;
  Manager* manager_;
};

TEST(StateManagerTest, ExitThenEntryUnderTheLock) {
  std::vector<std::string> trace;
  auto manager = std::make_unique<Manager>();
  RecordingState idle("idle", &trace, manager.get());
  RecordingState connected("connected", &trace, manager.get());
  manager->SetState(&idle);
  manager->SetState(&idle);
  EXPECT_EQ(trace, std::vector<std::string>{"enter idle (next)"});

  // While idle's exit runs on another thread, reading the state waits for the change to end.
  idle.hold_exit_ = true;
  std::thread changer([&] { manager->SetState(&connected); });
  while (!idle.exiting_)
    std::this_thread::yield();
  std::atomic<IState*> seen{nullptr};
  std::thread reader([&] { seen = manager->GetState(); });
  idle.hold_exit_ = false;
  changer.join();
  reader.join();
  EXPECT_EQ(seen.load(), &connected);
  EXPECT_EQ(manager->GetPreviousState(), &idle);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"enter idle (next)", "exit idle", "enter connected (next)"}));

  // Going away leaves the current state.
  manager.reset();
  EXPECT_EQ(trace.back(), "exit connected");
}

}  // namespace
