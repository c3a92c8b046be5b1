// The kinds of event, mutex and semaphore objects behind the handles of sync.h. Internal.
#ifndef PLATFORM_WIN_SYNC_OBJECTS_H_
#define PLATFORM_WIN_SYNC_OBJECTS_H_

#include "platform/win/waitable.h"

namespace win {

// Every operation is called with the sync lock held (shared objects take the namespace lock
// themselves); results are Win32 error numbers.
class EventObject : public Waitable {
 public:
  virtual DWORD Set() = 0;
  virtual DWORD Reset() = 0;
};

class MutexObject : public Waitable {
 public:
  virtual DWORD Release(DWORD thread_id) = 0;
};

class SemaphoreObject : public Waitable {
 public:
  virtual DWORD Release(LONG count, LONG* previous) = 0;
};

}  // namespace win

#endif  // PLATFORM_WIN_SYNC_OBJECTS_H_
