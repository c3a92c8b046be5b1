// The modal loops of dialogs and message boxes. Internal to platform/ui.
#ifndef PLATFORM_UI_MODAL_LOOP_H_
#define PLATFORM_UI_MODAL_LOOP_H_

#include <functional>

#include "platform/win/types.h"

namespace ui {

// Runs the events and messages of the GUI thread until `keep_going` answers false. Each idle
// turn sends WM_KICKIDLE to the dialog; the first shows it when it is not visible yet, whatever
// its template said, as a modal dialog always is; once it is visible the responder looks at it
// (once).
void RunModalLoop(win::HWND dialog, const std::function<bool()>& keep_going);
// The innermost dialog whose modal loop runs on the calling thread, or null.
win::HWND CurrentModalWindow();

// Whether the modal loop of a dialog made by DialogBox or MessageBox has been ended, and with
// which result (EndDialog).
bool IsDialogEnded(win::HWND dialog, win::INT_PTR* result);

}  // namespace ui

#endif  // PLATFORM_UI_MODAL_LOOP_H_
