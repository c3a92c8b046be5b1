#include "platform/win/critical_section.h"

#include <mutex>

namespace win {

struct CriticalSectionState {
  std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->state = new CriticalSectionState;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
  delete section->state;
  section->state = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
  section->state->mutex.lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return section->state->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  section->state->mutex.unlock();
}

LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}

}  // namespace win
