// Making a dialog's windows from its template. Internal to platform/ui.
#ifndef PLATFORM_UI_DIALOG_BUILDER_H_
#define PLATFORM_UI_DIALOG_BUILDER_H_

#include "platform/ui/dialog_box.h"
#include "platform/win/types.h"

namespace ui {

// Creates the dialog and its controls on the calling (GUI) thread and sends WM_INITDIALOG;
// shows it afterwards when `show` and its template says WS_VISIBLE. Null when the template
// cannot be read or a control cannot be made.
win::HWND BuildDialog(win::HINSTANCE instance,
                      const void* dialog_template,
                      win::DWORD size,
                      win::HWND owner,
                      win::DLGPROC proc,
                      win::LPARAM param,
                      bool show);
// The bytes of dialog template `name` of `instance`, or null with the last error.
const void* FindDialogTemplate(win::HINSTANCE instance, const char* name, win::DWORD* size);
// The modal loop of a dialog made by BuildDialog, which it shows whatever its template says:
// the owner is disabled meanwhile (when it was enabled), the dialog is destroyed at the end, and
// its EndDialog result is returned.
win::INT_PTR RunDialogModally(win::HWND dialog, win::HWND owner);

}  // namespace ui

#endif  // PLATFORM_UI_DIALOG_BUILDER_H_
