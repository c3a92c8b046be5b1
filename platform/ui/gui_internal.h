// What the GUI layer's sources share about the GUI thread. Internal to platform/ui.
#ifndef PLATFORM_UI_GUI_INTERNAL_H_
#define PLATFORM_UI_GUI_INTERNAL_H_

#include <QString>
#include <string_view>

class QKeyEvent;
class QObject;

#include "platform/win/types.h"

namespace ui {

// Waits for at least one event or message, then handles what is waiting (GUI thread only).
void WaitAndProcessEvents();

// Offers every key of the GUI thread's widgets to the thread's keyboard hooks first.
void InstallKeyboardHookFilter();
// Offers keys to MFC's pre-translation where the widgets do not, and sends the mouse to the
// window that has the capture (input.cpp).
void InstallInputFilter();
// A key pressed with Alt is offered to MFC's pre-translation as WM_SYSKEYDOWN before Qt looks for
// a shortcut (a button's mnemonic), as a message loop offers it before the dialog manager sees
// it; true when it was handled there.
bool PreTranslateAltKey(QObject* receiver, const QKeyEvent& key);
// Shift, Ctrl or Alt (VK_SHIFT, VK_CONTROL, VK_MENU) is held with the key being handled.
bool ModifierHeld(int virtual_key);
// Where the mouse was last, on the screen (GUI thread).
win::POINT LastCursorPosition();

// Texts of windows are in the machine's ANSI code page.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

}  // namespace ui

#endif  // PLATFORM_UI_GUI_INTERNAL_H_
