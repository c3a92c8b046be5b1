// Kernel objects that a thread can wait for (events, mutexes, semaphores, threads, processes),
// and the waits themselves.
#ifndef PLATFORM_WIN_WAITABLE_H_
#define PLATFORM_WIN_WAITABLE_H_

#include <memory>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/types.h"

namespace win {

struct MachineNamespace;

// The base of every object WaitForSingleObject accepts. Its state is read and changed under the
// process's sync lock (and, for objects shared between processes, the machine's object lock);
// whoever changes it calls NotifySyncChange() afterwards, or NotifyObjectChange() (sync_lock.h)
// for a change of one object of this process that only its own waiters need to see.
class Waitable : public KernelObject {
 public:
  // True when a wait by `thread_id` would be satisfied now.
  virtual bool IsSignaled(DWORD thread_id) = 0;
  // Takes a signalled object for `thread_id`: an auto-reset event resets, a semaphore counts
  // down, a mutex becomes owned. True when the object is a mutex its previous owner abandoned.
  virtual bool Acquire(DWORD thread_id) = 0;
  // Objects whose state other processes change without telling this one: how long a waiter may
  // sleep before looking again (milliseconds); INFINITE when every change is notified.
  virtual DWORD PollInterval() const { return INFINITE; }
  // The machine namespace an object shared between processes lives in (its checks need that
  // namespace's lock); null for objects of this process.
  virtual MachineNamespace* SharedNamespace() const { return nullptr; }
};

// The waitable object behind `handle`, the pseudo handles of the current thread and process
// included; null with ERROR_INVALID_HANDLE set for anything else.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);
// The waitable objects behind `count` handles, appended to `objects`; false when one is none
// (ERROR_INVALID_HANDLE) or when a handle is named twice (ERROR_INVALID_PARAMETER).
bool LookupWaitables(DWORD count,
                     const HANDLE* handles,
                     std::vector<std::shared_ptr<Waitable>>* objects);

// Wakes every waiting thread of this process so that it looks at its objects again.
void NotifySyncChange();

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);

}  // namespace win

#endif  // PLATFORM_WIN_WAITABLE_H_
