// Events, mutexes and semaphores. Unnamed objects belong to this process; named ones are shared
// by every process of the machine root (a second Create of a name opens the same object and sets
// ERROR_ALREADY_EXISTS). A mutex whose owner ends without releasing it is abandoned: the next
// wait gets it with WAIT_ABANDONED_0.
#ifndef PLATFORM_WIN_SYNC_H_
#define PLATFORM_WIN_SYNC_H_

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;

HANDLE CreateEvent(SECURITY_ATTRIBUTES* attributes,
                   BOOL manual_reset,
                   BOOL initial_state,
                   const char* name);
HANDLE OpenEvent(DWORD desired_access, BOOL inherit, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, const char* name);
HANDLE OpenMutex(DWORD desired_access, BOOL inherit, const char* name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphore(SECURITY_ATTRIBUTES* attributes,
                       LONG initial_count,
                       LONG maximum_count,
                       const char* name);
HANDLE OpenSemaphore(DWORD desired_access, BOOL inherit, const char* name);
// Fails with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count);

}  // namespace win

#endif  // PLATFORM_WIN_SYNC_H_
