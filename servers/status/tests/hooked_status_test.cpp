// The shared Status over objects of the status server.
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/bstr.h"
#include "platform/win/thread.h"
#include "servers/status/tests/status_test_support.h"
#include "shared/process/status.h"
#include "shared/process/status_call_back.h"
#include "shared/process/status_scopes.h"
#include "shared/process/status_signal.h"

namespace status_testing {
namespace {

using win::ComPtr;
using win::LONG;

std::u16string StatusTextOf(ITalvoraStatus* status) {
  win::UniqueBstr text;
  status->get_StatusText(text.ReleaseAndGetAddressOf());
  return std::u16string(text.View());
}

TEST_F(StatusServerTest, HookedStatusMirrorsItsObjectAndKeepsTheValuesAfterUnhook) {
  StatusPtr status(new Status(0, 10));
  status->SetPosition(4);
  status->SetStatusText("Copying");
  status->SetErrorCode(5);
  ASSERT_TRUE(status->Hook(nullptr));  // a new object that takes the values
  ComPtr<ITalvoraStatus> object;
  ASSERT_TRUE(status->GetCOMStatus(object.ReleaseAndGetAddressOf()));
  LONG value = 0;
  object->get_MaxRange(&value);
  EXPECT_EQ(value, 10);
  object->get_Position(&value);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(StatusTextOf(object.Get()), u"Copying");

  object->put_Position(7);
  object->put_Cancelled(1);
  EXPECT_EQ(status->GetPosition(), 7);
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_EQ(status->GetErrorCode(), 5u);

  // The child is a status object too, and its text joins the parent's on the server.
  status->SetJoinStatusText(": ");
  StatusPtr child = status->CreateChildStatus(true);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->IsHooked());
  child->SetStatusText("a.txt");
  EXPECT_EQ(StatusTextOf(object.Get()), u"Copying: a.txt");
  EXPECT_EQ(status->GetStatusText(), "Copying: a.txt");

  status->Unhook();
  EXPECT_FALSE(status->IsHooked());
  object->put_Position(9);
  EXPECT_EQ(status->GetPosition(), 7);
  EXPECT_EQ(status->GetMaxRange(), 10);
  EXPECT_TRUE(status->IsCancelled());
  EXPECT_EQ(status->GetErrorCode(), 5u);
  EXPECT_EQ(status->GetStatusText(), "Copying: a.txt");
}

// Other components keep listening to the object behind a hooked status; copying the status,
// detaching it or letting the object go must not change what they read. Hooked anew, the status
// carries the same state over to its new object.
TEST_F(StatusServerTest, CopyingAHookedStatusLeavesItsObjectAsItWas) {
  struct Case {
    const char* how;
    void (*copy)(const StatusPtr& status);
  };
  const Case cases[] = {
      {"copy construction", [](const StatusPtr& status) { Status copy(*status); }},
      {"detach", [](const StatusPtr& status) { status->DetachStatus(true); }},
      {"unhook", [](const StatusPtr& status) { status->Unhook(); }},
      {"hook anew", [](const StatusPtr& status) { status->Hook(nullptr); }},
  };
  for (const Case& c : cases) {
    ComPtr<ITalvoraStatus> object = NewStatus();
    object->SetRange(0, 4);
    object->put_Position(1);
    ComPtr<win::IUnknown> unknown;
    ASSERT_EQ(object->CreateChildStatus(0, unknown.ReleaseAndGetAddressOf()), win::S_OK);
    ComPtr<ITalvoraStatus> child;
    ASSERT_EQ(unknown.As(&child), win::S_OK);
    child->put_Position(50);
    StatusPtr status(new Status(object.Get()));

    c.copy(status);
    if (status->IsHooked()) {
      ASSERT_TRUE(status->GetCOMStatus(object.ReleaseAndGetAddressOf()));
    }
    double percent = 0.0;
    object->get_PercentComplete(&percent);
    EXPECT_DOUBLE_EQ(percent, 25.0) << c.how;
    LONG enabled = -1;
    object->get_EnabledChild(&enabled);
    EXPECT_EQ(enabled, 0) << c.how;
    ComPtr<win::IUnknown> still_child;
    EXPECT_EQ(object->get_ChildStatus(still_child.ReleaseAndGetAddressOf()), win::S_OK) << c.how;
    // The status itself reads what it read before.
    EXPECT_DOUBLE_EQ(status->GetPercentComplete(), 25.0) << c.how;
  }
}

TEST_F(StatusServerTest, HookScopeRestoresThePreviousObject) {
  ComPtr<ITalvoraStatus> first = NewStatus();
  ComPtr<ITalvoraStatus> second = NewStatus();
  StatusPtr status(new Status(first.Get()));
  {
    StatusHookScope scope(status, second.Get());
    status->SetPosition(30);
  }
  LONG position = 0;
  second->get_Position(&position);
  EXPECT_EQ(position, 30);
  ComPtr<ITalvoraStatus> now;
  ASSERT_TRUE(status->GetCOMStatus(now.ReleaseAndGetAddressOf()));
  EXPECT_EQ(now.Get(), first.Get());
}

TEST_F(StatusServerTest, CallBackFollowsCancelFinishAndReset) {
  ComPtr<ITalvoraStatus> object = NewStatus();
  object->put_Cancelled(1);
  StatusCallBack call_back(object.Get());
  ASSERT_TRUE(call_back.Advise());
  EXPECT_TRUE(call_back.IsCancelled());
  object->put_Finished(1);
  EXPECT_TRUE(call_back.IsFinished());
  object->Reset();
  EXPECT_FALSE(call_back.IsCancelled());
  EXPECT_FALSE(call_back.IsFinished());
  object->put_Cancelled(1);
  EXPECT_TRUE(call_back.IsCancelled());
}

TEST_F(StatusServerTest, SignalWaitIsReleasedByAnotherThreadFinishingTheObject) {
  ComPtr<ITalvoraStatus> object = NewStatus();
  StatusPtr status(new Status(object.Get()));
  StatusSignal signal(status);
  std::thread finisher([object] {
    win::Sleep(20);
    object->put_Finished(1);
  });
  EXPECT_TRUE(signal.Wait());
  finisher.join();
  EXPECT_TRUE(status->IsFinished());

  // Waiting for a cancel, as the network layer does.
  ComPtr<ITalvoraStatus> watched = NewStatus();
  StatusSignal cancel_wait(StatusPtr(new Status(watched.Get())), false,
                           StatusSignal::WaitMode::kUntilCancelled);
  std::thread canceller([watched] { watched->put_Cancelled(1); });
  EXPECT_TRUE(cancel_wait.Wait());
  canceller.join();
}

}  // namespace
}  // namespace status_testing
