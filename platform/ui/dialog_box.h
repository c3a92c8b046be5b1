// Dialogs made from the dialog templates of resource libraries (DLGTEMPLATE with its
// DLGITEMTEMPLATE items, class "#32770", positions and sizes in dialog units of its font).
#ifndef PLATFORM_UI_DIALOG_BOX_H_
#define PLATFORM_UI_DIALOG_BOX_H_

#include "platform/win/types.h"

namespace win {

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr LRESULT DC_HASDEFID = 0x534B;

// Creates the dialog (hidden until its template's WS_VISIBLE is applied after WM_INITDIALOG,
// which gets `param`). `owner` stays the dialog's owner; null on a template that cannot be
// read, with ERROR_RESOURCE_DATA_NOT_FOUND or ERROR_INVALID_DATA.
HWND CreateDialogIndirectParam(HINSTANCE instance,
                               const void* dialog_template,
                               DWORD size,
                               HWND owner,
                               DLGPROC proc,
                               LPARAM param);
HWND CreateDialogParam(HINSTANCE instance,
                       const char* template_name,
                       HWND owner,
                       DLGPROC proc,
                       LPARAM param);
// Runs the dialog modally (the owner disabled meanwhile) until EndDialog; -1 when it cannot be
// made.
INT_PTR DialogBoxParam(HINSTANCE instance,
                       const char* template_name,
                       HWND owner,
                       DLGPROC proc,
                       LPARAM param);

}  // namespace win

#endif  // PLATFORM_UI_DIALOG_BOX_H_
