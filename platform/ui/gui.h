// The GUI layer's thread: the thread that runs Qt's event loop, owns every visible window and
// drains its platform message queue through that loop. A program's main thread becomes it on
// its first use of a window; any other thread that needs a window first gets a GUI thread of the
// layer's own. A process without a display uses Qt's offscreen platform.
#ifndef PLATFORM_UI_GUI_H_
#define PLATFORM_UI_GUI_H_

#include <functional>

#include "platform/win/types.h"

namespace ui {

// Starts the GUI (once) and returns the GUI thread's id.
win::DWORD EnsureGui();
// Ends the GUI thread the layer started for itself: its event loop quits, and the call returns
// once the thread has ended, so that no GUI thread runs on while the program's statics are
// destroyed. The GUI is not started again; work sent to it afterwards is not run. A GUI on the
// program's own thread is left alone.
void EndGui();
bool IsGuiThread();
// Runs `work` on the GUI thread and returns when it has run; the caller keeps handling the
// messages sent to its own thread meanwhile.
void RunOnGuiThread(const std::function<void()>& work);
// Handles the events and messages waiting on the GUI thread, without waiting for more.
void ProcessPendingEvents();
// True when no person can answer a window: the offscreen (or minimal) platform is in use.
bool IsUnattended();

}  // namespace ui

#endif  // PLATFORM_UI_GUI_H_
