// The network manager's operations over a fake network: results handed to the caller's command,
// cancellation by the command's number, one worker per operation kind, the blocking connect.
#include "engine/network/network_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/network/network_processes.h"
#include "engine/network/testing/fake_network.h"
#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/status.h"

namespace {

// Drives NetworkManager through whole operations against a FakeNetwork. A test starts an
// operation, stores results under its start index and signals that index, upon which the manager
// hands a result to the command's target. Index 0 is the first operation started. Results can
// arrive on another thread, so the recorder guards its list and lets tests wait for a count.
// Operations still open at the end of a test are cancelled there, while their targets are still
// alive.
MachinePtr NamedMachine(const std::string& name) {
  return MachinePtr(new Machine(name, "6", OperatingSystemInfo(), 0));
}

// Collects the machines a kind-5 command hands over.
class MachineRecorder : public ICallBack {
 public:
  // The argument carries a machine reference that TakeNotifiedMachine turns into an owning
  // pointer. An empty result is recorded by a marker, so it still counts as a notification.
  void CallBack(win::LONG_PTR argument) override {
    std::lock_guard lock(mutex_);
    MachinePtr machine = TakeNotifiedMachine(argument);
    names_.push_back(machine ? machine->GetName() : "(none)");
    changed_.notify_all();
  }
  // Waits without a time limit and returns a copy of the whole list, which can hold more than the
  // requested count.
  std::vector<std::string> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return names_.size() >= count; });
    return names_;
  }
  std::vector<std::string> Names() {
    std::lock_guard lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
};

class NetworkManagerTest : public ::testing::Test {
 protected:
  // The manager keeps working with this network, so the network is declared first and destroyed
  // last.
  FakeNetwork network_;
  NetworkManager manager_{&network_};
};

TEST_F(NetworkManagerTest, ACopyOfTheCommandCancelsTheOperation) {
  MachineRecorder recorder;
  const NetworkCommand command(&recorder);
  ASSERT_TRUE(manager_.FindConnectableMachines(command));
  const NetworkCommand copy = command;
  EXPECT_TRUE(manager_.CancelOperation(copy));
  EXPECT_EQ(network_.GetCancelled(), std::vector<win::HANDLE>{network_.GetHandle(0)});
  // The operation has ended: cancelling again finds nothing, and nothing more is notified.
  EXPECT_TRUE(manager_.CancelOperation(command));
  // The count stays at one, so the second cancel did not reach the network again although it
  // returned true.
  EXPECT_EQ(network_.GetCancelled().size(), 1u);
  EXPECT_TRUE(recorder.Names().empty());
}

TEST_F(NetworkManagerTest, ResultsStoredBetweenTwoWakeUpsAreNotifiedOnePerWakeUp) {
  MachineRecorder recorder;
  const NetworkCommand command(&recorder);
  manager_.FindConnectableMachines(command);
  // Two results are waiting for a single signal, which delivers only FIRST. The next signal
  // delivers SECOND although THIRD is stored by then, and THIRD is still undelivered at the
  // cancel, so the count ends at 2.
  network_.Store(manager_, 0, NamedMachine("FIRST"));
  network_.Store(manager_, 0, NamedMachine("SECOND"));
  network_.Signal(0);
  EXPECT_EQ(recorder.WaitFor(1), std::vector<std::string>{"FIRST"});
  network_.Store(manager_, 0, NamedMachine("THIRD"));
  network_.Signal(0);
  EXPECT_EQ(recorder.WaitFor(2), (std::vector<std::string>{"FIRST", "SECOND"}));
  manager_.CancelOperation(command);
  EXPECT_EQ(recorder.Names().size(), 2u);
}

TEST_F(NetworkManagerTest, ASecondFindAllStartsOnlyOnceTheFirstIsCancelled) {
  MachineRecorder recorder;
  const NetworkCommand first(&recorder);
  const NetworkCommand second(&recorder);
  manager_.FindConnectableMachines(first);
  // The second call blocks while the first operation runs, so it needs a thread of its own.
  auto started = std::async(std::launch::async, [&] { manager_.FindConnectableMachines(second); });
  EXPECT_EQ(started.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(network_.GetStartCount(), 1);
  // The cancel has to come before get(), which would otherwise wait for a call that cannot
  // proceed.
  manager_.CancelOperation(first);
  started.get();
  EXPECT_EQ(network_.GetStartCount(), 2);
  manager_.CancelOperation(second);
}

TEST_F(NetworkManagerTest, AFindFirstNotifiesOnceAndDiscardsLaterResults) {
  MachineRecorder recorder;
  manager_.FindFirstConnectableMachine(NetworkCommand(&recorder));
  network_.Store(manager_, 0, NamedMachine("FIRST"));
  // Both results are stored before the signal, so the worker could see LATE but must still notify
  // once.
  network_.Store(manager_, 0, NamedMachine("LATE"));
  network_.Signal(0);
  EXPECT_EQ(recorder.WaitFor(1), std::vector<std::string>{"FIRST"});
  // The next operation of the kind waits for the worker, which cancels and ends the first.
  MachineRecorder next;
  const NetworkCommand second(&next);
  manager_.FindFirstConnectableMachine(second);
  EXPECT_EQ(network_.GetCancelled(), std::vector<win::HANDLE>{network_.GetHandle(0)});
  // Nothing is left under the ended operation's handle, which shows that LATE was dropped and not
  // kept for a later caller.
  EXPECT_FALSE(manager_.RemoveResult(network_.GetHandle(0)));
  manager_.CancelOperation(second);
}

win::LRESULT KeepMachine(win::HWND window, win::UINT message, win::WPARAM, win::LPARAM lparam) {
  if (message == 1445) {
    // Assigning to the test's pointer moves the reference carried by the message into it, so the
    // machine stays alive after the handler returns.
    auto* kept = reinterpret_cast<MachinePtr*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    *kept = TakeNotifiedMachine(lparam);
    return 0;
  }
  return win::DefWindowProc(window, message, 0, lparam);
}

TEST_F(NetworkManagerTest, AWindowReceivesTheOutcomeMachineInLparam) {
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = KeepMachine;
  window_class.lpszClassName = "NetworkManagerTestWindow";
  win::RegisterClass(&window_class);
  win::HWND window = win::CreateWindowEx(0, "NetworkManagerTestWindow", "", 0, 0, 0, 0, 0,
                                         win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  MachinePtr kept;
  win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(&kept));
  const NetworkCommand command(window, 1445);
  manager_.WaitForConnection(command);
  network_.StoreConnection(manager_, 0, NamedMachine("DEST-PC"));
  network_.Signal(0);
  // GetMessage sleeps until something is posted. A quit or an error leaves the loop with the
  // pointer still empty, and the assertion after it then reports the failure.
  while (!kept) {
    win::MSG message;
    if (win::GetMessage(&message, nullptr, 0, 0) <= 0)
      break;
    win::DispatchMessage(&message);
  }
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetName(), "DEST-PC");
  // Once the worker ended (the next operation of its kind waits for it), the window's reference
  // is the only one left.
  const NetworkCommand next(window, 1445);
  // The ended worker may still hold its own reference for a moment, so the count is read only
  // after this call has waited for it.
  manager_.WaitForConnection(next);
  EXPECT_EQ(kept->GetReferenceCount(), 1);
  manager_.CancelOperation(next);
  win::DestroyWindow(window);
}

TEST_F(NetworkManagerTest, QuitDuringABlockingConnectReturnsNoneAndIsPostedAgain) {
  Status status(0, 100);
  Machine source("", "", OperatingSystemInfo(), 0);
  // Posted before the call, so the blocking connect finds the quit in its message queue while no
  // result has been stored.
  win::PostQuitMessage(5);
  EXPECT_FALSE(manager_.Connect(&source, std::string("secret"), &status));
  EXPECT_TRUE(status.IsCancelled());
  // The status was built with a maximum of 100; the connect replaces the range with its own.
  EXPECT_EQ(status.GetMaxRange(), 4000);
  EXPECT_EQ(network_.GetCancelled(), std::vector<win::HANDLE>{network_.GetHandle(0)});
  win::MSG message;
  EXPECT_EQ(win::GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.wParam, 5u);
}

TEST_F(NetworkManagerTest, ABlockingConnectReturnsTheOutcomeWithItsPassword) {
  Status status(0, 100);
  Machine source("", "", OperatingSystemInfo(), 0);
  // Connect blocks the test's thread, so the answer comes from another one. It waits for the first
  // start, because before that index 0 has no caller to look up.
  auto answer = std::async(std::launch::async, [&] {
    network_.WaitForStarts(1);
    EXPECT_EQ(manager_.GetPassword(network_.GetCallerOf(0)), std::optional<std::string>("secret"));
    network_.StoreConnection(manager_, 0, NamedMachine("SOURCE-PC"));
    network_.Signal(0);
  });
  MachinePtr outcome = manager_.Connect(&source, std::string("secret"), &status);
  answer.get();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->GetName(), "SOURCE-PC");
  EXPECT_FALSE(status.IsCancelled());
  // The password can be looked up only while the connect is running; once it has returned, the
  // same caller finds none.
  EXPECT_FALSE(manager_.GetPassword(network_.GetCallerOf(0)));
}

}  // namespace
