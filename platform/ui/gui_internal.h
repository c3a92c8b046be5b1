// What the GUI layer's sources share about the GUI thread. Internal to platform/ui.
#ifndef PLATFORM_UI_GUI_INTERNAL_H_
#define PLATFORM_UI_GUI_INTERNAL_H_

#include <QString>
#include <string_view>

namespace ui {

// Waits for at least one event or message, then handles what is waiting (GUI thread only).
void WaitAndProcessEvents();

// Offers every key of the GUI thread's widgets to the thread's keyboard hooks first.
void InstallKeyboardHookFilter();

// Texts of windows are in the machine's ANSI code page.
QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

}  // namespace ui

#endif  // PLATFORM_UI_GUI_INTERNAL_H_
