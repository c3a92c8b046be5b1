/*
 * Puts a window into the busy state and takes it out again, undoing the steps in reverse order.
 */
#include "controls/window/busy_state.h"

#include "platform/ui/input.h"
#include "platform/ui/wnd.h"

void EnterBusyState(mfc::CWnd* window) {
  window->BeginWaitCursor();
  window->SetCapture();
  window->SetRedraw(false);
}

void LeaveBusyState(mfc::CWnd* window) {
  window->SetRedraw(true);
  win::ReleaseCapture();
  window->EndWaitCursor();
}
