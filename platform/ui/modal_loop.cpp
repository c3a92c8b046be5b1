/*
 * Runs nested modal loops and records how their dialogs end. RunModalLoop turns until its
 * predicate answers false, while EndDialog marks the dialog's WindowState and IsDialogEnded reads
 * that mark back. A per-thread stack of dialogs tells which loop is innermost.
 */
#include "platform/ui/modal_loop.h"

#include <vector>

#include "platform/ui/gui_internal.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

constexpr win::WPARAM kMessageFilterDialogBox = 0;

thread_local std::vector<win::HWND> modal_windows;

}  // namespace

void RunModalLoop(win::HWND dialog, const std::function<bool()>& keep_going) {
  modal_windows.push_back(dialog);
  // A dialog that made itself visible meanwhile is not shown again.
  bool show_on_idle = !(win::GetWindowLongPtr(dialog, win::GWL_STYLE) & win::WS_VISIBLE);
  bool considered = false;
  win::LPARAM idle_count = 0;
  while (keep_going()) {
    win::SendMessage(dialog, win::WM_KICKIDLE, kMessageFilterDialogBox, idle_count++);
    // Handling the idle message can end the dialog, so the predicate is asked again before showing
    // it or waiting.
    if (!keep_going())
      break;
    if (show_on_idle) {
      show_on_idle = false;
      win::ShowWindow(dialog, win::SW_SHOWNORMAL);
    }
    if (!considered && win::IsWindowVisible(dialog)) {
      considered = true;
      Responder::Instance().Consider(dialog);
      // Tests the predicate again before waiting, as the responder may have ended the dialog.
      continue;
    }
    WaitAndProcessEvents();
  }
  modal_windows.pop_back();
}

win::HWND CurrentModalWindow() {
  return modal_windows.empty() ? nullptr : modal_windows.back();
}

bool IsDialogEnded(win::HWND dialog, win::INT_PTR* result) {
  WindowState* state = FindWindowState(dialog);
  // A window without state counts as ended; `result` is then left untouched.
  if (!state)
    return true;
  if (result)
    *result = state->modal_result;
  return state->modal_ended;
}

}  // namespace ui

namespace win {

BOOL EndDialog(HWND dialog, INT_PTR result) {
  return static_cast<BOOL>(ui::OnWindowThread(dialog, [=]() -> LRESULT {
    ui::WindowState* state = ui::FindWindowState(dialog);
    if (!state)
      return win::FALSE;
    state->modal_ended = true;
    state->modal_result = result;
    ShowWindow(dialog, SW_HIDE);
    // Gives a waiting loop a message to wake for, so it retests its predicate.
    PostMessage(dialog, WM_NULL, 0, 0);
    return win::TRUE;
  }));
}

}  // namespace win
