/*
 * Wraps modal loops so that the main window is enabled again only when the outermost one ends, and
 * moves dialogs off the screen in quiet mode. The quiet flag and the loop count are shared by all
 * dialogs and guarded by one lock. DoModal puts BeginModalLoop and EndModalLoop around the base
 * loop; code that runs its own loop must pair them too.
 */
#include "shared/ui/quor_dialog.h"

#include "platform/ui/app.h"
#include "platform/win/display.h"
#include "shared/memory/exclusive_access.h"

namespace {

struct LoopState {
  bool quiet = false;
  int running_loops = 0;
  VirtualExclusiveAccess<CriticalSection> lock;
};

LoopState& State() {
  // Never deleted, so it stays usable while static objects are destroyed at exit.
  static auto* state = new LoopState;
  return *state;
}

constexpr int kOutOfSight = 1000;

}  // namespace

QuorDialog::QuorDialog(win::UINT template_id, mfc::CWnd* parent, win::HINSTANCE resources)
    : CDialog(template_id, parent, resources) {}

void QuorDialog::SetQuiet(bool quiet) {
  AutoExclusiveAccess guard(State().lock);
  State().quiet = quiet;
}

bool QuorDialog::IsQuiet() {
  AutoExclusiveAccess guard(State().lock);
  return State().quiet;
}

int QuorDialog::GetRunningLoopCount() {
  AutoExclusiveAccess guard(State().lock);
  return State().running_loops;
}

int QuorDialog::GetQuietAnswer(win::UINT type) {
  switch (type & win::MB_TYPEMASK) {
    case win::MB_ABORTRETRYIGNORE:
      return win::IDABORT;
    case win::MB_YESNOCANCEL:
    case win::MB_YESNO:
      return win::IDYES;
    case win::MB_RETRYCANCEL:
      return win::IDCANCEL;
    default:
      return win::IDOK;
  }
}

void QuorDialog::BeginModalLoop() {
  AutoExclusiveAccess guard(State().lock);
  mfc::CWnd* main = mfc::AfxGetMainWnd();
  if (main && main->m_hWnd) {
    main->ModifyStyle(0, win::WS_DISABLED);
    ++State().running_loops;
  }
}

void QuorDialog::EndModalLoop() {
  AutoExclusiveAccess guard(State().lock);
  mfc::CWnd* main = mfc::AfxGetMainWnd();
  if (!main || !main->m_hWnd) {
    State().running_loops = 0;
    return;
  }
  // With two nested loops the first call takes the count from 2 to 1 and returns; the second
  // reaches 0 and enables the window.
  if (State().running_loops > 0 && --State().running_loops > 0)
    return;
  main->ModifyStyle(win::WS_DISABLED, 0);
  main->Invalidate();
  main->UpdateWindow();
  main->SetFocus();
}

win::INT_PTR QuorDialog::DoModal() {
  BeginModalLoop();
  win::INT_PTR result = CDialog::DoModal();
  EndModalLoop();
  return result;
}

bool QuorDialog::OnInitDialog() {
  bool focus = CDialog::OnInitDialog();
  if (IsQuiet()) {
    win::RECT place{};
    GetWindowRect(&place);
    // The call keeps the size and place, yet passes through OnWindowPosChanging, which moves the
    // window off the screen.
    SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    ModifyStyle(0, win::WS_VISIBLE);
  }
  return focus;
}

bool QuorDialog::ContinueModal() {
  // hidden_once_ limits this to one time per object, so a later show is left alone.
  if (IsQuiet() && !hidden_once_ && m_hWnd && IsWindowVisible()) {
    hidden_once_ = true;
    ShowWindow(win::SW_HIDE);
  }
  return CDialog::ContinueModal();
}

void QuorDialog::OnOK() {
  CDialog::OnOK();
}

void QuorDialog::OnWindowPosChanging(win::WINDOWPOS* position) {
  if (IsQuiet() && position->cx != 0) {
    position->x = win::GetSystemMetrics(win::SM_CXSCREEN) + kOutOfSight;
    // With SWP_NOMOVE set the system would ignore the new x; a screen 1920 wide gives 2920.
    position->flags &= ~win::SWP_NOMOVE;
  }
  CDialog::OnWindowPosChanging(position);
}
