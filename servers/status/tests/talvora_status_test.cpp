/*
 * Drives the status COM server through ITalvoraStatus and checks what comes back: starting values,
 * range and percent arithmetic, parent and child chains, estimates, detached copies, reset and
 * events. The tests build fresh objects with NewStatus, change them through the setters and read
 * them back through small helpers that also check the HRESULT. Tests about events attach an
 * AdvisedSink, whose recorded events are cleared after setup where only the next step matters. The
 * last tests change objects from several threads, so they join those threads or meet them at a
 * barrier before comparing results.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/registry_key.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/thread.h"
#include "servers/status/tests/status_test_support.h"

namespace status_testing {
namespace {

using win::ComPtr;
using win::HRESULT;
using win::LONG;

// Takes the getter as a member pointer, so one helper serves the string properties alike. The text
// is copied into a std::u16string before the UniqueBstr frees the BSTR. A failing getter is
// recorded, but the test goes on.
std::u16string Text(HRESULT (ITalvoraStatus::*getter)(win::BSTR*), ITalvoraStatus* status) {
  win::UniqueBstr text;
  EXPECT_EQ((status->*getter)(text.ReleaseAndGetAddressOf()), win::S_OK);
  return std::u16string(text.View());
}

void PutText(HRESULT (ITalvoraStatus::*putter)(win::BSTR),
             ITalvoraStatus* status,
             std::u16string_view text) {
  win::UniqueBstr value(win::WideToBstr(text));
  EXPECT_EQ((status->*putter)(value.Get()), win::S_OK);
}

LONG Long(HRESULT (ITalvoraStatus::*getter)(LONG*), ITalvoraStatus* status) {
  // A value no test expects, so a getter that returns S_OK without writing its result still fails
  // the comparison.
  LONG value = -12345;
  EXPECT_EQ((status->*getter)(&value), win::S_OK);
  return value;
}

double Percent(ITalvoraStatus* status) {
  double percent = -1.0;
  EXPECT_EQ(status->get_PercentComplete(&percent), win::S_OK);
  return percent;
}

// The server hands the child out as IUnknown, so the wanted interface is asked for separately. The
// expectations here are non-fatal: after a failure the caller may receive an empty pointer.
ComPtr<ITalvoraStatus> CreateChild(ITalvoraStatus* parent, LONG enable = 1) {
  ComPtr<win::IUnknown> unknown;
  EXPECT_EQ(parent->CreateChildStatus(enable, unknown.ReleaseAndGetAddressOf()), win::S_OK);
  ComPtr<ITalvoraStatus> child;
  EXPECT_EQ(unknown.As(&child), win::S_OK);
  return child;
}

TEST_F(StatusServerTest, RegisteredClassIsFoundByProgIdAndStartsEmpty) {
  win::CLSID clsid{};
  ASSERT_EQ(win::CLSIDFromProgID(u"TalvoraStatusImpl.TalvoraStatus", &clsid), win::S_OK);
  EXPECT_EQ(clsid, CLSID_TalvoraStatus);
  win::RegistryKey inproc;
  ASSERT_EQ(
      inproc.Open(win::HKEY_CLASSES_ROOT,
                  "CLSID\\{F58B973F-ED73-49B5-8A7C-5AAE8964F186}\\InprocServer32", win::KEY_READ),
      win::ERROR_SUCCESS);
  // A free-threaded class lives in the multithreaded apartment, where threads may call it
  // directly. The tests below that use one interface pointer from several threads depend on this.
  EXPECT_EQ(inproc.ReadText("ThreadingModel"), "Free");

  ComPtr<ITalvoraStatus> status = NewStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MinRange, status.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MaxRange, status.Get()), 100);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 0);
  EXPECT_EQ(Percent(status.Get()), 0.0);
  EXPECT_EQ(Text(&ITalvoraStatus::get_StatusText, status.Get()), u"");
  EXPECT_EQ(Text(&ITalvoraStatus::get_StatusLabelText, status.Get()), u"");
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, status.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Finished, status.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_EnabledChild, status.Get()), 1);
  EXPECT_EQ(Long(&ITalvoraStatus::get_ErrorCode, status.Get()), 0);
  EXPECT_EQ(status->get_Position(nullptr), win::E_POINTER);
  win::UniqueBstr held(win::WideToBstr(u"held"));
  // The string getter refuses an out pointer that already holds a string. That is why Text passes
  // ReleaseAndGetAddressOf. The held BSTR stays owned by UniqueBstr; out is only a borrowed copy
  // of the pointer.
  win::BSTR out = held.Get();
  EXPECT_EQ(status->get_StatusText(&out), win::E_POINTER);
  ComPtr<win::IUnknown> none;
  // S_FALSE is a success code, so a caller testing only SUCCEEDED could not tell a missing child
  // from a found one.
  EXPECT_EQ(status->get_ChildStatus(none.ReleaseAndGetAddressOf()), win::S_FALSE);
}

TEST_F(StatusServerTest, RangeChangesClampThePositionAndReportRangeBeforeStatus) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  AdvisedSink sink(status.Get());
  status->put_Position(50);
  sink->Clear();

  // A minimum above the maximum leaves the old range in place and raises nothing. The refusal is
  // S_FALSE, again a success code.
  EXPECT_EQ(status->SetRange(10, 5), win::S_FALSE);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MinRange, status.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MaxRange, status.Get()), 100);
  EXPECT_TRUE(sink->Events().empty());

  // Position 50 lies above the new maximum and is pulled down to 10. The sink hears the new bounds
  // first and the moved position second, so a listener knows the range before it gets a position
  // within it.
  EXPECT_EQ(status->SetRange(0, 10), win::S_OK);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 10);
  auto events = sink->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, kRangeChangeEvent);
  EXPECT_EQ(events[0].numbers, (std::vector<LONG>{0, 10}));
  EXPECT_EQ(events[1].id, kStatusChangeEvent);
  EXPECT_EQ(events[1].numbers, (std::vector<LONG>{10}));

  status->SetRange(0, 100);
  status->put_Position(50);
  sink->Clear();
  // Clamping works from below too: position 50 is under the new minimum and rises to 60, with the
  // same order of events.
  status->put_MinRange(60);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 60);
  EXPECT_EQ(sink->Ids(), (std::vector<win::DISPID>{kRangeChangeEvent, kStatusChangeEvent}));

  sink->Clear();
  // A position outside the range is ignored rather than clamped: 150 against 60..100 leaves 60 and
  // raises no event. Only a change of the range moves the position to a bound.
  status->put_Position(150);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 60);
  EXPECT_TRUE(sink->Events().empty());
}

TEST_F(StatusServerTest, PercentSettersMoveThePositionWithoutEvents) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  AdvisedSink sink(status.Get());
  // The range is 100 wide, so one percent is one position, and starts at 10, so a setter that
  // forgot the minimum would show up.
  status->SetRange(10, 110);
  sink->Clear();
  struct Case {
    double percent;
    LONG position;
  };
  // Unlike put_PercentComplete's neighbour put_Position, out-of-range input is clamped here: -1
  // gives the minimum 10 and 200 gives the maximum 110. For 50.5 the exact place is 10 + 50.5 =
  // 60.5, which is stored as 60.
  for (const Case& c : {Case{-1.0, 10}, Case{50.5, 60}, Case{200.0, 110}}) {
    status->put_PercentComplete(c.percent);
    EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), c.position) << c.percent;
  }
  EXPECT_TRUE(sink->Events().empty());

  struct Fraction {
    LONG minimum, numerator, denominator, position;
  };
  // The fraction is a share of the range, from its minimum.
  for (const Fraction& f : {Fraction{0, 1, 0, 0}, Fraction{0, 3, 3, 100}, Fraction{20, 1, 4, 40},
                            Fraction{20, 1, 10, 28}, Fraction{20, -1, 10, 20}}) {
    // The first case starts from position 110, which this call clamps to 100, so the expected 0
    // shows that a zero denominator really moves the position to the minimum. With minimum 20 the
    // range is 80 wide: 1/4 gives 20 + 20 = 40, 1/10 gives 20 + 8 = 28, and -1/10 stops at 20.
    status->SetRange(f.minimum, 100);
    status->SetPercentComplete(f.numerator, f.denominator);
    EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), f.position)
        << f.numerator << "/" << f.denominator;
  }
}

TEST_F(StatusServerTest, ChildProgressFoldsIntoTheParentsPercent) {
  ComPtr<ITalvoraStatus> parent = NewStatus();
  parent->SetRange(0, 4);
  parent->put_Position(1);
  ComPtr<ITalvoraStatus> child = CreateChild(parent.Get());
  // One parent step of four is worth 25 percent. Position 1 gives 25, and the half-done child adds
  // half of the step in progress, 12.5, for 37.5 in total.
  child->put_Position(50);
  EXPECT_DOUBLE_EQ(Percent(parent.Get()), 37.5);
  // Disabling the child only takes its share out of the sum, leaving the parent's own 1 of 4.
  parent->put_EnabledChild(0);
  EXPECT_DOUBLE_EQ(Percent(parent.Get()), 25.0);
  // A finished status reports 100 percent although its position is still 1 of 4.
  parent->put_Finished(1);
  EXPECT_DOUBLE_EQ(Percent(parent.Get()), 100.0);

  // A chain of three: the grandchild's half step reaches the top.
  ComPtr<ITalvoraStatus> top = NewStatus();
  ComPtr<ITalvoraStatus> middle = CreateChild(top.Get());
  ComPtr<ITalvoraStatus> bottom = CreateChild(middle.Get());
  // Each default range has 100 steps, so every level divides the share by 100: 50 percent at the
  // bottom is 0.5 in the middle and 0.005 at the top.
  bottom->put_Position(50);
  EXPECT_DOUBLE_EQ(Percent(middle.Get()), 0.5);
  EXPECT_DOUBLE_EQ(Percent(top.Get()), 0.005);
  // A status cannot become a child of its own descendant.
  EXPECT_EQ(bottom->put_ChildStatus(top.Get()), win::E_INVALIDARG);
}

TEST_F(StatusServerTest, TextsJoinDownTheChain) {
  struct Case {
    std::u16string own, join, child, joined;
  };
  // The join text appears only between two non-empty texts. With an empty join text the child's
  // text replaces the parent's own, so "A" and "C" give "C" rather than "AC". If either status
  // text is empty, the other stands alone.
  for (const Case& c : {Case{u"A", u"B", u"C", u"ABC"}, Case{u"A", u"", u"C", u"C"},
                        Case{u"A", u"B", u"", u"A"}, Case{u"", u"B", u"C", u"C"}}) {
    ComPtr<ITalvoraStatus> parent = NewStatus();
    ComPtr<ITalvoraStatus> child = CreateChild(parent.Get());
    PutText(&ITalvoraStatus::put_StatusText, parent.Get(), c.own);
    PutText(&ITalvoraStatus::put_JoinStatusText, parent.Get(), c.join);
    PutText(&ITalvoraStatus::put_StatusText, child.Get(), c.child);
    EXPECT_EQ(Text(&ITalvoraStatus::get_StatusText, parent.Get()), c.joined)
        << std::string(c.own.begin(), c.own.end());
    // The join text was set on the parent only; the child reads the one from above it.
    EXPECT_EQ(Text(&ITalvoraStatus::get_JoinStatusText, child.Get()), c.join);
  }
}

TEST_F(StatusServerTest, CancelAndErrorsPassDownAndSurviveTheChild) {
  ComPtr<ITalvoraStatus> parent = NewStatus();
  ComPtr<ITalvoraStatus> child = CreateChild(parent.Get());
  // The child has no cancellation of its own here, so it follows the parent both when the flag is
  // set and when it is cleared.
  parent->put_Cancelled(1);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, child.Get()), 1);
  parent->put_Cancelled(0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, child.Get()), 0);

  child->put_Cancelled(1);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, parent.Get()), 1);
  // An uninterruptable parent reads as not cancelled, but the request is masked, not lost: it
  // reads 1 again at the end of the test, once this is switched back.
  parent->put_Uninterruptable(1);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, parent.Get()), 0);
  parent->put_Uninterruptable(0);

  child->put_ErrorCode(5);
  EXPECT_EQ(Long(&ITalvoraStatus::get_ErrorCode, parent.Get()), 5);
  // Dropping the child must not lose what it reported. The parent goes on showing the child's
  // cancellation and error code 5 after the link is gone.
  parent->RemoveChildStatus();
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, parent.Get()), 1);
  EXPECT_EQ(Long(&ITalvoraStatus::get_ErrorCode, parent.Get()), 5);
}

TEST_F(StatusServerTest, FinishedReadsFalseWhileItsEventIsBeingDelivered) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  AdvisedSink sink(status.Get());
  // Neither 0 nor 1, so the test also fails if the event never arrives.
  LONG seen_in_event = -1;
  sink->on_event = [&](const RecordedEvent& event) {
    if (event.id == kFinishChangeEvent)
      status->get_Finished(&seen_in_event);
  };
  // The event is delivered before this call returns. A handler that asks for the flag meanwhile
  // still reads 0; the caller reads 1 afterwards.
  status->put_Finished(1);
  EXPECT_EQ(seen_in_event, 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Finished, status.Get()), 1);
  // The handler refers to seen_in_event, which is destroyed before the sink, so it is taken off
  // first.
  sink->on_event = nullptr;
}

TEST_F(StatusServerTest, EstimateNeedsProgressAndTenSeconds) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  LONG minutes = 0;
  // Moving the start 60000 milliseconds into the past stands in for a minute of waiting.
  status->put_BeginTime(win::GetTickCount() - 60000);
  EXPECT_EQ(status->CalculateEstimate(&minutes), win::S_OK);
  EXPECT_EQ(minutes, -1);  // 0 percent.
  status->put_Position(25);
  // A quarter done in one minute means four minutes in total, so three remain.
  status->CalculateEstimate(&minutes);
  EXPECT_EQ(minutes, 3);
  // Progress is still 25 percent, but five seconds are too short a base for an estimate. The call
  // still returns a result, with -1 meaning that there is none.
  status->put_BeginTime(win::GetTickCount() - 5000);
  status->CalculateEstimate(&minutes);
  EXPECT_EQ(minutes, -1);
  status->BeginEstimate();
  status->CalculateEstimate(&minutes);
  EXPECT_EQ(minutes, -1);
  status->put_BeginTime(win::GetTickCount() - 60000);
  // Time and position would again allow an estimate of 3, but a finished status gives none.
  status->put_Finished(1);
  status->CalculateEstimate(&minutes);
  EXPECT_EQ(minutes, -1);
  EXPECT_EQ(status->CalculateEstimate(nullptr), win::E_POINTER);
}

TEST_F(StatusServerTest, IncrementDropsTheFinishedStepsChildUntilTheMaximum) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  status->SetRange(0, 2);
  // The returned reference is dropped at once; the test only needs the parent to have a child.
  CreateChild(status.Get());
  AdvisedSink sink(status.Get());
  // Moving to the next step also removes the child that described the previous one, so its
  // progress is not counted towards the new step.
  status->IncrementStatus();
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 1);
  ComPtr<win::IUnknown> child;
  EXPECT_EQ(status->get_ChildStatus(child.ReleaseAndGetAddressOf()), win::S_FALSE);
  // This reaches the maximum of 2. The further call below must neither move the position nor raise
  // an event.
  status->IncrementStatus();
  sink->Clear();
  status->IncrementStatus();
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, status.Get()), 2);
  EXPECT_TRUE(sink->Events().empty());
}

TEST_F(StatusServerTest, DetachedCopyRoundsPercentToAPosition) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  status->SetRange(0, 200);
  status->put_Position(99);
  PutText(&ITalvoraStatus::put_StatusText, status.Get(), u"Copying");
  PutText(&ITalvoraStatus::put_JoinStatusText, status.Get(), u": ");
  ComPtr<ITalvoraStatus> child = CreateChild(status.Get());
  PutText(&ITalvoraStatus::put_StatusText, child.Get(), u"a.txt");
  child->put_ErrorCode(32);
  // The child's error and text still count below; the disabling affects its share of the
  // percentage.
  status->put_EnabledChild(0);  // 49.5 percent.

  ComPtr<win::IUnknown> unknown;
  // The copy is a flat snapshot on the default range 0..100. 99 of 200 is 49.5 percent, rounded to
  // position 50; the joined text and the child's error 32 become the copy's own, since it has no
  // child to read them from.
  ASSERT_EQ(status->DetachStatus(1, unknown.ReleaseAndGetAddressOf()), win::S_OK);
  ComPtr<ITalvoraStatus> copy;
  ASSERT_EQ(unknown.As(&copy), win::S_OK);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MinRange, copy.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_MaxRange, copy.Get()), 100);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Position, copy.Get()), 50);
  EXPECT_EQ(Text(&ITalvoraStatus::get_StatusText, copy.Get()), u"Copying: a.txt");
  EXPECT_EQ(Long(&ITalvoraStatus::get_ErrorCode, copy.Get()), 32);
  ComPtr<win::IUnknown> copy_child;
  EXPECT_EQ(copy->get_ChildStatus(copy_child.ReleaseAndGetAddressOf()), win::S_FALSE);
  // The original keeps its child.
  EXPECT_EQ(status->get_ChildStatus(copy_child.ReleaseAndGetAddressOf()), win::S_OK);
}

TEST_F(StatusServerTest, ResetKeepsTheJoinTextAndAnnouncesIt) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  ComPtr<ITalvoraStatus> child = CreateChild(status.Get());
  PutText(&ITalvoraStatus::put_JoinStatusText, status.Get(), u" - ");
  status->put_Cancelled(1);
  status->put_ErrorCode(5);
  status->SetRange(3, 9);
  // Attached after the setup, so that only the events of Reset are recorded.
  AdvisedSink sink(status.Get());
  status->Reset();
  // One reset event covers the lot: range, cancellation and error code go back to their starting
  // values without events of their own.
  EXPECT_EQ(sink->Ids(), (std::vector<win::DISPID>{kStatusResetEvent}));
  EXPECT_EQ(Text(&ITalvoraStatus::get_JoinStatusText, status.Get()), u" - ");
  EXPECT_EQ(Long(&ITalvoraStatus::get_MaxRange, status.Get()), 100);
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, status.Get()), 0);
  EXPECT_EQ(Long(&ITalvoraStatus::get_ErrorCode, status.Get()), 0);
  // The child read as cancelled only through its parent, so the parent's reset clears it here too.
  EXPECT_EQ(Long(&ITalvoraStatus::get_Cancelled, child.Get()), 0);
}

TEST_F(StatusServerTest, ListenedParentHearsItsGrandchildUntilItsLastSinkGoes) {
  ComPtr<ITalvoraStatus> parent = NewStatus();
  ComPtr<ITalvoraStatus> child = CreateChild(parent.Get());
  ComPtr<ITalvoraStatus> grandchild = CreateChild(child.Get());
  AdvisedSink sink(parent.Get());
  // The change travels up through a child that has no sink of its own and is heard once, as a
  // child change rather than a status change.
  PutText(&ITalvoraStatus::put_StatusText, grandchild.Get(), u"step");
  EXPECT_EQ(sink->Ids(), (std::vector<win::DISPID>{kChildStatusChangeEvent}));

  sink->Clear();
  // A cancellation keeps its own event on the way up. The number it carries is the flag of the
  // object the sink listens to, not that of the grandchild.
  grandchild->put_Cancelled(1);
  EXPECT_EQ(sink->Ids(), (std::vector<win::DISPID>{kCancelChangeEvent}));
  EXPECT_EQ(sink->Events()[0].numbers, (std::vector<LONG>{0}));  // The parent's own flag.

  // The sink object itself outlives the connection, so its record can still be inspected for
  // events that should not come.
  sink.Unadvise();
  sink->Clear();
  PutText(&ITalvoraStatus::put_StatusText, grandchild.Get(), u"later");
  EXPECT_TRUE(sink->Events().empty());
}

TEST_F(StatusServerTest, EventsReachTwoSinksInOrderOutsideTheLockOnTheChangingThread) {
  ComPtr<ITalvoraStatus> status = NewStatus();
  AdvisedSink first(status.Get());
  AdvisedSink second(status.Get());
  // A sink that asks the object from yet another thread would wait forever if the object's
  // lock were still held while it is called.
  bool other_thread_answered = true;
  first->on_event = [&](const RecordedEvent&) {
    auto answer = std::async(std::launch::async, [&] {
      LONG position = 0;
      return status->get_Position(&position);
    });
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
      other_thread_answered = false;
  };
  std::thread::id worker_id;
  std::thread worker([&] {
    worker_id = std::this_thread::get_id();
    // Position 0 fits the new range, so this raises a range event alone. The six calls thus give
    // exactly the six events expected below.
    status->SetRange(0, 10);
    status->put_Position(5);
    PutText(&ITalvoraStatus::put_StatusText, status.Get(), u"working");
    status->put_Cancelled(1);
    status->put_Finished(1);
    status->Reset();
  });
  // Joining makes worker_id and the recorded events complete and visible to this thread before
  // they are read.
  worker.join();
  first->on_event = nullptr;
  const std::vector<win::DISPID> expected = {kRangeChangeEvent,  kStatusChangeEvent,
                                             kStatusChangeEvent, kCancelChangeEvent,
                                             kFinishChangeEvent, kStatusResetEvent};
  EXPECT_EQ(first->Ids(), expected);
  EXPECT_EQ(second->Ids(), expected);
  EXPECT_TRUE(other_thread_answered);
  for (const RecordedEvent& event : second->Events())
    EXPECT_EQ(event.thread, worker_id);
  // Index 2 is the text change, after the range and the position.
  EXPECT_EQ(second->Events()[2].texts, (std::vector<std::u16string>{u"working", u""}));
}

// Children changed on two threads at once raise their parent's ChildStatusChange together; its
// pending count must come back to zero, or the parent would never announce anything again.
TEST_F(StatusServerTest, ConcurrentChangesLeaveNoEventStuckPending) {
  ComPtr<ITalvoraStatus> parent = NewStatus();
  ComPtr<ITalvoraStatus> child = CreateChild(parent.Get());
  ComPtr<ITalvoraStatus> grandchild = CreateChild(child.Get());
  AdvisedSink sink(parent.Get());
  auto hammer = [](ITalvoraStatus* status) {
    for (int i = 0; i < 2000; ++i) {
      status->put_Finished(i % 2);
      status->put_Position(i % 100);
    }
    // Each thread ends by writing 1, so whichever thread writes last, the child must end up
    // finished.
    status->put_Finished(1);
  };
  // Two threads share the child while the third works on the grandchild, so the parent is notified
  // from the same object and from different depths at once.
  std::thread a(hammer, child.Get());
  std::thread b(hammer, grandchild.Get());
  std::thread c(hammer, child.Get());
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(Long(&ITalvoraStatus::get_Finished, child.Get()), 1);
  // The storm's events are of no interest; what counts is that one further change is still
  // announced, exactly once.
  sink->Clear();
  PutText(&ITalvoraStatus::put_StatusText, grandchild.Get(), u"still heard");
  EXPECT_EQ(sink->Ids(), (std::vector<win::DISPID>{kChildStatusChangeEvent}));
}

// Two threads change the same value at once, round after round. Whatever the interleaving, once
// both changes are done the last event the sink has heard carries the value the object holds.
TEST_F(StatusServerTest, TheLastEventHeardCarriesTheFinalValueUnderConcurrentChanges) {
  // Captureless lambdas become plain function pointers, so one loop can run the same race for
  // three different properties.
  struct Case {
    const char* name;
    win::DISPID event;
    void (*change)(ITalvoraStatus* status, int thread, int round);
    LONG (*current)(ITalvoraStatus* status);
  };
  const Case cases[] = {
      {"position", kStatusChangeEvent,
       [](ITalvoraStatus* status, int thread, int round) {
         // Both threads write different values in every round: round 3 writes 6 and 7. The last
         // round writes at most 19999, inside the range set below, since a position outside it
         // would be ignored.
         status->put_Position(round * 2 + thread);
       },
       [](ITalvoraStatus* status) { return Long(&ITalvoraStatus::get_Position, status); }},
      {"cancelled", kCancelChangeEvent,
       [](ITalvoraStatus* status, int thread, int) { status->put_Cancelled(thread); },
       [](ITalvoraStatus* status) { return Long(&ITalvoraStatus::get_Cancelled, status); }},
      {"finished", kFinishChangeEvent,
       [](ITalvoraStatus* status, int thread, int) { status->put_Finished(thread); },
       [](ITalvoraStatus* status) {
         // The flag as the object holds it, whether or not its event is still on its way.
         LONG finished = 0;
         status->get_Finished(&finished);
         return finished;
       }},
  };
  constexpr int kRounds = 10000;
  for (const Case& c : cases) {
    ComPtr<ITalvoraStatus> status = NewStatus();
    status->SetRange(0, kRounds * 2 + 2);
    AdvisedSink sink(status.Get());
    // The handler runs on whichever thread made the change, so two calls may overlap.
    std::mutex heard_mutex;
    // Kept from round to round, as a round may bring no change to announce. It does not stay at
    // -1, because the first round writes a 1 over the starting 0.
    LONG last_heard = -1;
    sink->on_event = [&](const RecordedEvent& event) {
      if (event.id != c.event)
        return;
      std::lock_guard<std::mutex> guard(heard_mutex);
      last_heard = event.numbers.back();
    };
    // Three parties: both changers and the test thread. Each round meets twice, once to start the
    // changes together and once when both are done.
    std::barrier sync(3);
    auto changer = [&](int thread) {
      for (int round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();
        c.change(status.Get(), thread, round);
        sync.arrive_and_wait();
      }
    };
    std::thread first(changer, 0);
    std::thread second(changer, 1);
    int stale_rounds = 0;
    for (int round = 0; round < kRounds; ++round) {
      sync.arrive_and_wait();
      // Past this point both changers are waiting for the next start, so the value and the last
      // event can be compared in peace.
      sync.arrive_and_wait();
      const LONG current = c.current(status.Get());
      std::lock_guard<std::mutex> guard(heard_mutex);
      stale_rounds += last_heard != current;
      // Empties the sink's record so that it does not grow over all the rounds; last_heard is
      // separate and keeps its value.
      sink->Clear();
    }
    first.join();
    second.join();
    // The handler uses heard_mutex and last_heard, which are destroyed before the sink.
    sink->on_event = nullptr;
    EXPECT_EQ(stale_rounds, 0) << c.name;
  }
}

}  // namespace
}  // namespace status_testing
