// The kernel object of a thread. Internal to the platform layer.
#ifndef PLATFORM_WIN_THREAD_OBJECT_H_
#define PLATFORM_WIN_THREAD_OBJECT_H_

#include "platform/win/error.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"

namespace win {

// Fields change under the sync lock.
class ThreadObject : public Waitable {
 public:
  bool IsSignaled(DWORD) override { return ended; }
  bool Acquire(DWORD) override { return false; }

  DWORD id = 0;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  DWORD requested_exit_code = 0;
  DWORD suspend_count = 0;
  int priority = THREAD_PRIORITY_NORMAL;
};

}  // namespace win

#endif  // PLATFORM_WIN_THREAD_OBJECT_H_
