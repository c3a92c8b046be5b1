// Critical sections: process-local locks, recursive for the owning thread.
#ifndef PLATFORM_WIN_CRITICAL_SECTION_H_
#define PLATFORM_WIN_CRITICAL_SECTION_H_

#include "platform/win/types.h"

namespace win {

struct CriticalSectionState;

struct CRITICAL_SECTION {
  CriticalSectionState* state = nullptr;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);
LONG InterlockedExchange(volatile LONG* target, LONG value);
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand);

}  // namespace win

#endif  // PLATFORM_WIN_CRITICAL_SECTION_H_
