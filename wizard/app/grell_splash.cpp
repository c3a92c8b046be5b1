/*
 * Shows a picture window at start-up and takes it down by time or on request. The static entry
 * points and the window's own timer meet in a few process-wide flags, which have no lock and so
 * belong to the UI thread. Enable has to come before Show, as the splash starts disabled. The
 * window lives on the heap and deletes itself once its handle is gone, so nothing else may delete
 * it after it has been created.
 */
#include "wizard/app/grell_splash.h"

#include "platform/res/image.h"
#include "platform/ui/app.h"
#include "platform/ui/gui.h"
#include "platform/ui/input.h"
#include "platform/ui/responder.h"
#include "platform/ui/window_dc.h"
#include "platform/win/thread.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/ui/product_text.h"

namespace {

constexpr win::UINT kPicture = 8104;
constexpr win::UINT kTextColour = 8200;
constexpr win::UINT kTickMs = 1000;
constexpr win::DWORD kShortestShowMs = 10000;
// Without a request to close, the tick at about 60000 ms is the first to exceed this limit and
// ends the splash.
constexpr win::DWORD kLongestShowMs = 59999;
constexpr win::DWORD kWaitPollMs = 2;
constexpr int kVersionRightGap = 10;
constexpr int kVersionTopGap = 24;

GrellSplash* splash = nullptr;
bool enabled = false;
bool closed = true;
bool close_requested = false;
bool wait_cursor = false;

// Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it gives
// 0x200, or 512 ms.
win::DWORD Elapsed(win::DWORD since) {
  return win::GetTickCount() - since;
}

}  // namespace

GrellSplash::GrellSplash() : bitmap_(std::make_unique<Bitmap>()) {}

GrellSplash::~GrellSplash() = default;

void GrellSplash::Enable(bool enable) {
  enabled = enable;
}

void GrellSplash::Show(mfc::CWnd* owner) {
  if (!enabled || splash)
    return;
  auto* made = new GrellSplash;
  if (!made->Create(owner)) {
    delete made;
    return;
  }
  splash = made;
  wait_cursor = true;
  closed = false;
  close_requested = false;
  // Paints at once, without waiting for a message loop to run.
  made->UpdateWindow();
  ui::Responder::Instance().NoteShown(made->m_hWnd, "Splash");
}

bool GrellSplash::Create(mfc::CWnd* owner) {
  if (!bitmap_->LoadFromResource(kPicture, nullptr, 0, 0, false))
    return false;
  const win::BITMAP& info = bitmap_->GetBitmapInfo();
  if (!CreateEx(0, nullptr, "", win::WS_POPUP | win::WS_VISIBLE,
                win::RECT{0, 0, info.bmWidth, info.bmHeight}, owner, 0))
    return false;
  CenterWindow();
  shown_at_ = win::GetTickCount();
  // Another identifier is tried when a timer cannot be had.
  while (!SetTimer(timer_, kTickMs))
    ++timer_;
  return true;
}

void GrellSplash::Close() {
  if (!splash)
    return;
  close_requested = true;
  if (Elapsed(splash->shown_at_) < kShortestShowMs)
    WaitUntilClosed();
  else
    splash->CloseWhenDue();
}

void GrellSplash::WaitUntilClosed() {
  // The splash's own timer closes it meanwhile.
  while (!closed) {
    // Timer messages are delivered here; without this call the loop would never end.
    ui::ProcessPendingEvents();
    win::Sleep(kWaitPollMs);
  }
}

void GrellSplash::OnTimer(win::UINT_PTR id) {
  if (id != timer_)
    return;
  if (close_requested || Elapsed(shown_at_) > kLongestShowMs)
    CloseWhenDue();
}

void GrellSplash::CloseWhenDue() {
  // Remembered even when it is too early, so that a later tick finishes the job.
  close_requested = true;
  if (Elapsed(shown_at_) < kShortestShowMs)
    return;
  KillTimer(timer_);
  wait_cursor = false;
  // PostNcDestroy deletes this object during the call, so the lines after it may use file
  // variables but no members.
  DestroyWindow();
  if (mfc::CWnd* main = mfc::AfxGetMainWnd(); main && main->m_hWnd)
    main->UpdateWindow();
  closed = true;
}

void GrellSplash::PostNcDestroy() {
  if (splash == this)
    splash = nullptr;
  delete this;
}

void GrellSplash::OnPaint() {
  mfc::CPaintDC dc(this);
  bitmap_->Draw(&dc, 0, 0, nullptr);
  win::RECT client{};
  GetClientRect(&client);
  // With margins of 14, a client area of 400 by 300 leaves the text the area from 14, 14 to 386,
  // 286.
  const win::RECT inset{client.left + margin_x_, client.top + margin_y_, client.right - margin_x_,
                        client.bottom - margin_y_};
  DrawProductText(&dc, inset, LoadColorResource(kTextColour), kVersionRightGap, kVersionTopGap);
}

win::LRESULT GrellSplash::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::WM_PAINT:
      OnPaint();
      return 0;
    case win::WM_SETCURSOR:
      if (!wait_cursor)
        break;
      win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
      return win::TRUE;
    default:
      break;
  }
  return CWnd::WindowProc(message, wparam, lparam);
}
