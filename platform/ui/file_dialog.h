// The common Save As dialog: a file name typed into a field, placed in the starting folder unless
// it names its own, with the default extension added to a name that has none.
#ifndef PLATFORM_UI_FILE_DIALOG_H_
#define PLATFORM_UI_FILE_DIALOG_H_

#include "platform/win/types.h"

namespace win {

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;

inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// The dialog's controls: the file name field, the list of file types, and the starting folder.
inline constexpr int kFileDialogNameEdit = 1152;
inline constexpr int kFileDialogTypeCombo = 1136;
inline constexpr int kFileDialogFolderText = 1091;

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  // Pairs of a description and a pattern, each ending in a NUL, the list in a second NUL.
  const char* lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;
  // In: the initial name; out: the chosen full path.
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  const char* lpstrDefExt = nullptr;
};

// TRUE when the user chose a name; FALSE on Cancel (CommDlgExtendedError 0) or when the path
// does not fit `lpstrFile` (FNERR_BUFFERTOOSMALL). Unless OFN_NOCHANGEDIR, the chosen folder
// becomes the current directory, as the system's dialog does.
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

}  // namespace win

#endif  // PLATFORM_UI_FILE_DIALOG_H_
