/*
 * Checks that copies of an EventSignal share one event, and that neither a copy nor a signal built
 * on a caller's handle with false closes it.
 */
#include <gtest/gtest.h>

#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "wizard/driver/event_signal.h"

namespace {

TEST(EventSignalTest, CopiesShareTheEventAndOnlyTheOwnerClosesIt) {
  Talvora::EventSignal signal;
  {
    Talvora::EventSignal copy(signal);
    copy.Notify(0);
  }
  // Still open after the copy went, and signalled once.
  EXPECT_TRUE(signal.Wait());

  // Manual-reset and signalled from the start, so the timeout below shows that the constructor
  // reset it.
  const win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr);
  {
    Talvora::EventSignal taken(event, false);
    EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_TIMEOUT);
    taken.Notify(0);
  }
  EXPECT_EQ(win::WaitForSingleObject(event, 0), win::WAIT_OBJECT_0);
  win::CloseHandle(event);
}

}  // namespace
