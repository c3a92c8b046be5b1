// The sinks of the engine's events: "Connected" on the double, the status events on real status
// objects.
#include <future>
#include <thread>

#include "platform/com/runtime.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "shared/process/talvora_status_interface.h"
#include "wizard/driver/driver_status_event_handler.h"
#include "wizard/driver/kyv_connection_notifier.h"
#include "wizard/driver/status_handlers.h"
#include "wizard/driver/tests/driver_fixture.h"
#include "wizard/driver/transfer_status_event_handler.h"

namespace driver_testing {
namespace {

using EventSinksTest = DoubleEngineTest;

// Counts the notifications it gets.
class CountingNotifier : public KYVConnectionNotifier {
 public:
  void OnConnected(bool connected) override {
    KYVConnectionNotifier::OnConnected(connected);
    ++events;
  }
  int events = 0;
};

TEST_F(EventSinksTest, ConnectedNotifiesListenersOnlyWhenTheStateChanges) {
  KYVEngineDriverPtr driver = MakeDriver({});
  CountingNotifier notifier;
  notifier.Detach();  // Never attached: nothing happens.
  bool notified = false;
  notifier.AddListener(NetworkCommand(&notified));
  notifier.Attach(*driver->GetEngine(), false);
  ASSERT_TRUE(notifier.IsAttached());

  Control(*driver)->FireConnected(2);
  EXPECT_EQ(notifier.events, 1);
  EXPECT_TRUE(notifier.IsConnected());
  EXPECT_TRUE(notified);

  notified = false;
  Control(*driver)->FireConnected(1);
  EXPECT_EQ(notifier.events, 2);
  EXPECT_FALSE(notified);

  Control(*driver)->FireConnected(0);
  EXPECT_FALSE(notifier.IsConnected());
  EXPECT_TRUE(notified);

  notifier.Detach();
  Control(*driver)->FireConnected(1);
  EXPECT_EQ(notifier.events, 3);
  notifier.Detach();
}

TEST_F(EventSinksTest, TheEndOfAMigrationIsRecordedOnceAndTheSinkLetsGo) {
  KYVEngineDriverPtr driver = MakeDriver({});
  StatusPtr status = driver->GetStatus();
  ASSERT_TRUE(status);
  DriverStatusEventHandlerPtr sink = driver->GetStatusHandler();
  ValuePropertyManager& bag = driver->GetProperties();
  bag.Add(ValueProperty("IsMigrating", true, true, true));
  sink->SetStatus(status);
  sink->SetHandler(GenericStatusHandlerPtr(new MigratingStatusHandler(&bag)));
  ASSERT_TRUE(sink->Advise());
  ASSERT_TRUE(driver->IsMigrating());

  status->SetFinished(true);
  status->SetFinished(false);  // FinishChange false: the end all the same.
  EXPECT_FALSE(driver->IsMigrating());
  EXPECT_TRUE(bag.Contains(ValueProperty("IsMigrating", false, true, true)));
  EXPECT_FALSE(sink->IsAdvised());
  EXPECT_FALSE(sink->GetStatus()->IsHooked());

  // The sink no longer listens: a later end records nothing.
  bag.Clear();
  status->SetFinished(true);
  EXPECT_EQ(bag.GetCount(), 0);
  sink->Detach();
}

// Holds the end of a run on the engine's thread until told to go on.
class HeldEnd : public GenericStatusHandler {
 public:
  void OnFinishChange(bool) override {
    reached_.set_value();
    go_.get_future().wait();
  }
  std::future<void> Reached() { return reached_.get_future(); }
  void Go() { go_.set_value(); }

 private:
  std::promise<void> reached_;
  std::promise<void> go_;
};

// The end of one run is handed over on the engine's thread while the driver's thread already
// follows the next run with the same sink (as the start of a migration does): the late end
// leaves the sink on the next run, whose end is recorded in its turn.
TEST_F(EventSinksTest, AnEndStillBeingHandledLeavesTheSinkOnTheNextRun) {
  KYVEngineDriverPtr driver = MakeDriver({});
  const StatusPtr first = driver->GetStatus();
  StatusPtr next(new Status(0, 0));
  ASSERT_TRUE(next->Hook(nullptr));
  DriverStatusEventHandlerPtr sink(new DriverStatusEventHandler);
  ShareableReferenceCounterPtr<HeldEnd> held(new HeldEnd);
  std::future<void> reached = held->Reached();
  sink->SetStatus(first);
  sink->SetHandler(held);
  ASSERT_TRUE(sink->Advise());

  std::thread engine([&] { first->SetFinished(true); });
  reached.wait();
  ValuePropertyManager bag;
  bag.Add(ValueProperty("IsMigrating", true, true, true));
  sink->SetStatus(next);
  sink->SetHandler(GenericStatusHandlerPtr(new MigratingStatusHandler(&bag)));
  const bool followed = sink->Advise();
  held->Go();
  engine.join();
  ASSERT_TRUE(followed);
  EXPECT_TRUE(sink->IsAdvised());

  next->SetFinished(true);
  EXPECT_TRUE(bag.Contains(ValueProperty("IsMigrating", false, true, true)));
  EXPECT_FALSE(sink->IsAdvised());
}

TEST_F(EventSinksTest, TheTransferSinkPostsItsThreeMessages) {
  win::ComPtr<win::IUnknown> status;
  ASSERT_EQ(win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                                  win::IID_IUnknown, status.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  win::ComPtr<ITalvoraStatus> object;
  status->QueryInterface(ITalvoraStatus::kIid, object.ReleaseAndGetVoidAddressOf());
  win::WNDCLASS window_class{};
  window_class.lpfnWndProc = win::DefWindowProc;
  window_class.lpszClassName = "VrnlProgressPage";
  win::RegisterClass(&window_class);
  const win::HWND window = win::CreateWindowEx(0, "VrnlProgressPage", "progress", 0, 0, 0, 0, 0,
                                               win::HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  {
    TransferStatusEventHandler sink(window);
    ASSERT_TRUE(sink.Advise(status.Get()));
    object->put_Cancelled(1);
    object->put_Finished(1);
    object->put_Finished(0);
    object->Reset();
  }
  object->put_Finished(1);  // Unadvised with the sink: no message.

  std::vector<std::pair<win::UINT, win::WPARAM>> posted;
  win::MSG msg;
  while (win::PeekMessage(&msg, window, 0, 0, win::PM_REMOVE))
    posted.emplace_back(msg.message, msg.wParam);
  EXPECT_EQ(posted, (std::vector<std::pair<win::UINT, win::WPARAM>>{
                        {1855, 1}, {1856, 1}, {1856, 0}, {1857, 0}}));
  win::DestroyWindow(window);
}

}  // namespace
}  // namespace driver_testing
