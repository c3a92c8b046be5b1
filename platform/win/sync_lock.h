// The process-wide lock under which waitable objects and message queues change state, and the
// condition every waiting thread sleeps on. Internal to the platform layer.
#ifndef PLATFORM_WIN_SYNC_LOCK_H_
#define PLATFORM_WIN_SYNC_LOCK_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "platform/win/types.h"

namespace win {

class Waitable;

std::mutex& SyncMutex();
std::condition_variable& SyncCondition();

using SyncClock = std::chrono::steady_clock;

// The deadline of a wait of `milliseconds` (INFINITE: none).
SyncClock::time_point WaitDeadline(DWORD milliseconds);

// Tells whether input is ready; may lower `*poll` to when it next might be (a timer).
using InputCheck = std::function<bool(DWORD* poll)>;

// Waits, with `lock` (on SyncMutex) held, until one (or all) of `objects` is signalled, or
// `input_ready` answers true, or `milliseconds` pass. Returns WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_OBJECT_0 + objects.size() for input, or WAIT_TIMEOUT.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock,
                 std::span<const std::shared_ptr<Waitable>> objects,
                 bool wait_all,
                 DWORD milliseconds,
                 const InputCheck& input_ready);

// Wakes the threads that wait for `object` in WaitLocked (called with the sync lock held, after
// the object changed under it). A change that any waiter may care about goes through
// NotifySyncChange instead.
void NotifyObjectChange(const Waitable* object);

// Wakes the threads whose waits a change in another process may end (a change of the machine's
// shared objects): those waiting for a shared or polled object or for input, and every sleeper
// of SleepLocked.
void NotifySharedChange();

// How often a wait of this process found its objects signalled only when it looked again by
// itself, without being told: zero unless a change was not notified.
unsigned long MissedWakeups();

// Sleeps with `lock` held until notified, `deadline` passes, or `poll` milliseconds pass.
void SleepLocked(std::unique_lock<std::mutex>& lock, SyncClock::time_point deadline, DWORD poll);

}  // namespace win

#endif  // PLATFORM_WIN_SYNC_LOCK_H_
