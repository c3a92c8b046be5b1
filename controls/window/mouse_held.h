// MouseHeld: while a window waits for a peer's answer, it shows the wait cursor and keeps the
// mouse, for the length of a block.
#ifndef CONTROLS_WINDOW_MOUSE_HELD_H_
#define CONTROLS_WINDOW_MOUSE_HELD_H_

#include "platform/ui/input.h"
#include "platform/ui/wnd.h"

class MouseHeld {
 public:
  explicit MouseHeld(mfc::CWnd* window) : window_(window) {
    window_->BeginWaitCursor();
    window_->SetCapture();
  }
  MouseHeld(const MouseHeld&) = delete;
  MouseHeld& operator=(const MouseHeld&) = delete;
  ~MouseHeld() {
    win::ReleaseCapture();
    window_->EndWaitCursor();
  }

 private:
  mfc::CWnd* window_;
};

#endif  // CONTROLS_WINDOW_MOUSE_HELD_H_
