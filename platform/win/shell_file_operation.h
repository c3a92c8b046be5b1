// SHFileOperation: the shell's file operations on lists of paths. Deletion is what is carried
// out here; it removes folders with everything below them and never asks, as with
// FOF_NOCONFIRMATION | FOF_SILENT, since no person answers the layer's progress dialogs.
#ifndef PLATFORM_WIN_SHELL_FILE_OPERATION_H_
#define PLATFORM_WIN_SHELL_FILE_OPERATION_H_

#include "platform/win/types.h"

namespace win {

inline constexpr UINT FO_MOVE = 0x0001;
inline constexpr UINT FO_COPY = 0x0002;
inline constexpr UINT FO_DELETE = 0x0003;
inline constexpr UINT FO_RENAME = 0x0004;

inline constexpr WORD FOF_SILENT = 0x0004;
inline constexpr WORD FOF_NOCONFIRMATION = 0x0010;
inline constexpr WORD FOF_ALLOWUNDO = 0x0040;
inline constexpr WORD FOF_NOERRORUI = 0x0400;

struct SHFILEOPSTRUCT {
  HWND hwnd;
  UINT wFunc;
  // Paths, each ended by a NUL, the list ended by a second NUL.
  const char* pFrom;
  const char* pTo;
  WORD fFlags;
  BOOL fAnyOperationsAborted;
  void* hNameMappings;
  const char* lpszProgressTitle;
};

// 0 when every path was dealt with; else a Win32 error (ERROR_FILE_NOT_FOUND for a missing path,
// ERROR_CALL_NOT_IMPLEMENTED for an operation other than FO_DELETE), the paths before it done.
int SHFileOperation(SHFILEOPSTRUCT* operation);

}  // namespace win

#endif  // PLATFORM_WIN_SHELL_FILE_OPERATION_H_
