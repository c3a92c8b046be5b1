#include "shared/memory/counter.h"

VirtualExclusiveAccess<CriticalSection>& GetProcessLock() {
  static VirtualExclusiveAccess<CriticalSection> lock;
  return lock;
}

int32_t LockedIncrement(int32_t& value) {
  AutoExclusiveAccess guard(GetProcessLock());
  return ++value;
}

int32_t LockedDecrement(int32_t& value) {
  AutoExclusiveAccess guard(GetProcessLock());
  return --value;
}
