// Threads: creation (suspended or running), priorities, exit codes and the current thread.
#ifndef PLATFORM_WIN_THREAD_H_
#define PLATFORM_WIN_THREAD_H_

#include <memory>

#include "platform/win/types.h"

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The pseudo handle that stands for the calling thread in the calls that take a thread handle.
inline HANDLE const kCurrentThreadPseudoHandle =
    reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes,
                    SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start,
                    void* parameter,
                    DWORD flags,
                    DWORD* thread_id);
// Returns the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code);
DWORD GetThreadId(HANDLE thread);
// Ends the calling thread with `exit_code`, unwinding its stack. On a thread not made by
// CreateThread it unwinds to the thread's start.
[[noreturn]] void ExitThread(DWORD exit_code);

HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

class ThreadObject;
// The calling thread's object (made on first use for threads this layer did not start; it is
// signalled when the thread ends).
std::shared_ptr<ThreadObject> CurrentThreadObject();

}  // namespace win

#endif  // PLATFORM_WIN_THREAD_H_
