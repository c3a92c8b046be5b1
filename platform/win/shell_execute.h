// ShellExecute and ShellExecuteEx: "open" (the default verb) of a program runs it; of a document
// runs the command its HKEY_CLASSES_ROOT association gives for the verb ("%1" is the document).
#ifndef PLATFORM_WIN_SHELL_EXECUTE_H_
#define PLATFORM_WIN_SHELL_EXECUTE_H_

#include "platform/win/types.h"

namespace win {

struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  const char* lpVerb;
  const char* lpFile;
  const char* lpParameters;
  const char* lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  const char* lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
inline constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

// Results of ShellExecute at or below 32 are errors.
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_PNF = 3;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR SE_ERR_BAD_FORMAT = 11;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecute(HWND hwnd,
                       const char* verb,
                       const char* file,
                       const char* parameters,
                       const char* directory,
                       int show);
// FALSE with the last error set on failure; hInstApp holds the ShellExecute-style result and,
// with SEE_MASK_NOCLOSEPROCESS, hProcess the started program's process.
BOOL ShellExecuteEx(SHELLEXECUTEINFO* info);

}  // namespace win

#endif  // PLATFORM_WIN_SHELL_EXECUTE_H_
