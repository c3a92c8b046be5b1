/*
 * Keeps one process-wide atomic count of running operations and lets a thread poll a status while
 * the count is above zero. Each Begin needs its End, or an unlimited wait may not return.
 */
#include "engine/request/running_operations.h"

#include <atomic>

#include "platform/win/thread.h"
#include "shared/process/message_pump.h"

namespace {

std::atomic<int> running_count{0};

}  // namespace

void RunningOperations::Begin() {
  running_count.fetch_add(1);
}

void RunningOperations::End() {
  running_count.fetch_sub(1);
}

bool RunningOperations::IsAnyRunning() {
  return running_count.load() > 0;
}

bool WaitForRunningOperation(const StatusPtr& status, win::DWORD timeout_ms) {
  const win::DWORD start = win::GetTickCount();
  for (;;) {
    if (status->IsFinished()) {
      status->SetFinished(false);
      return true;
    }
    if (!RunningOperations::IsAnyRunning())
      return true;
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (timeout_ms != win::INFINITE && win::GetTickCount() - start >= timeout_ms)
      return false;
    if (!PumpWaitingMessages()) {
      status->SetCancelled(true);
      return false;
    }
    win::Sleep(1);
  }
}
