// Processes of the machine: CreateProcess of a Windows path runs the host executable it leads to
// (a program of this suite reached through Z:, one the machine's program table maps the path to,
// the suite's program a machine file is a copy of, or the installed ExtractorShell.exe for a
// self-extracting file that starts with it) with VRNL_MACHINE set to this machine and the started
// path as its module path; anything else fails as Windows fails for a file that is not a program
// (ERROR_BAD_EXE_FORMAT) or does not exist. Process ids are the host's.
#ifndef PLATFORM_WIN_PROCESS_H_
#define PLATFORM_WIN_PROCESS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct STARTUPINFO {
  DWORD cb;
  char* lpReserved;
  char* lpDesktop;
  char* lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_CREATE_THREAD = 0x0002;
inline constexpr DWORD PROCESS_VM_READ = 0x0010;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;

inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

inline constexpr DWORD SCS_32BIT_BINARY = 0;
inline constexpr DWORD SCS_DOS_BINARY = 1;
inline constexpr DWORD SCS_WOW_BINARY = 2;
inline constexpr DWORD SCS_PIF_BINARY = 3;
inline constexpr DWORD SCS_POSIX_BINARY = 4;
inline constexpr DWORD SCS_OS216_BINARY = 5;
inline constexpr DWORD SCS_64BIT_BINARY = 6;

// The pseudo handle of the calling process (the same value as INVALID_HANDLE_VALUE, as on
// Windows).
HANDLE GetCurrentProcess();
// The command line as the parent gave it to CreateProcess (the program's own path first); for a
// program the host started, its arguments quoted where Windows would need quotes.
const char* GetCommandLine();
DWORD GetCurrentProcessId();
DWORD GetProcessId(HANDLE process);

// The program is `application_name`, or else the first word of `command_line` (".exe" added
// when it has no extension). `environment` is a block of "name=value" texts ending with an empty
// one; `current_directory` a Windows path (default: the caller's).
BOOL CreateProcess(const char* application_name,
                   char* command_line,
                   SECURITY_ATTRIBUTES* process_attributes,
                   SECURITY_ATTRIBUTES* thread_attributes,
                   BOOL inherit_handles,
                   DWORD creation_flags,
                   void* environment,
                   const char* current_directory,
                   STARTUPINFO* startup_info,
                   PROCESS_INFORMATION* process_information);
// STILL_ACTIVE (259) while the process runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// A process of this machine; ERROR_INVALID_PARAMETER for any other id.
HANDLE OpenProcess(DWORD desired_access, BOOL inherit, DWORD process_id);
[[noreturn]] void ExitProcess(UINT exit_code);

BOOL GetBinaryType(const char* application_name, DWORD* binary_type);

// True when the host can run `file` as a program: it has its run bit and is an executable binary
// or a script starting with "#!".
bool IsHostExecutable(const std::string& file);

// Adds (or replaces) the machine's entry that makes `windows_path` run `host_executable`.
bool SetProgramMapping(const std::string& windows_path, const std::string& host_executable);
// The machine's entries: Windows program path and host executable.
std::vector<std::pair<std::string, std::string>> ProgramMappings();

// Splits a command line into words as Windows programs do (quotes, backslashes before quotes).
std::vector<std::string> CommandLineToArgs(const std::string& command_line);
// The rest of a command line after the program's own path (quoted or not) and the spaces after
// it, as programs that take their arguments as one text read it.
std::string_view CommandLineArguments(std::string_view command_line);

}  // namespace win

#endif  // PLATFORM_WIN_PROCESS_H_
