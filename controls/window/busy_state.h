// The busy state of a control window while it fills itself: the wait cursor, the mouse captured
// by the window and redrawing off. Entered and left by the outermost of nested busy guards.
#ifndef CONTROLS_WINDOW_BUSY_STATE_H_
#define CONTROLS_WINDOW_BUSY_STATE_H_

namespace mfc {
class CWnd;
}

void EnterBusyState(mfc::CWnd* window);
void LeaveBusyState(mfc::CWnd* window);

#endif  // CONTROLS_WINDOW_BUSY_STATE_H_
