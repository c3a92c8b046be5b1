// "msctls_progress32": see progress_ctrl.h. The bar is drawn in COLOR_HIGHLIGHT inside a one-pixel
// border, over the window colour.
#include <algorithm>

#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/progress_ctrl.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

// Keeps `position_` within the range: new positions go through SetPosition, and a range change
// passes the old position through it again.
class ProgressView : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  int SetPosition(int position) {
    const int previous = position_;
    // std::clamp requires ordered bounds, so an inverted range collapses to its lower one: low 10,
    // high 5 and position 7 give 10.
    position_ = std::clamp(position, low_, std::max(low_, high_));
    if (position_ != previous)
      Repaint();
    return previous;
  }

  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
};

void ProgressView::Paint(win::HDC dc) {
  const int width = ClientWidth();
  const int height = ClientHeight();
  win::HBRUSH border = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNSHADOW));
  for (const win::RECT& edge : {win::RECT{0, 0, width, 1}, win::RECT{0, height - 1, width, height},
                                win::RECT{0, 0, 1, height}, win::RECT{width - 1, 0, width, height}})
    win::FillRect(dc, &edge, border);
  win::DeleteObject(border);
  // An empty range would divide by zero below, and a width of two or less leaves no room between
  // the borders.
  if (high_ <= low_ || width <= 2)
    return;
  // The product is taken in 64 bits because it can exceed an int. In a range of 0 to 100, position
  // 25 in a width of 202 fills 25 * 200 / 100 = 50 pixels.
  const int filled =
      static_cast<int>(static_cast<long long>(position_ - low_) * (width - 2) / (high_ - low_));
  win::RECT bar{1, 1, 1 + filled, height - 1};
  win::HBRUSH fill = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
  win::FillRect(dc, &bar, fill);
  win::DeleteObject(fill);
}

win::LRESULT ProgressView::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  switch (message) {
    case win::PBM_SETRANGE: {
      // Packed before the fields change; 0 to 100 answers 0x00640000.
      const win::LRESULT previous = win::MAKELPARAM(low_, high_);
      low_ = win::LOWORD(lparam);
      high_ = win::HIWORD(lparam);
      // Clamps the old position into the new range. The Repaint after it is still needed, since
      // the filled share changes even when the position stays.
      SetPosition(position_);
      Repaint();
      return previous;
    }
    case win::PBM_SETRANGE32: {
      const win::LRESULT previous = win::MAKELPARAM(low_, high_);
      low_ = static_cast<int>(wparam);
      high_ = static_cast<int>(lparam);
      SetPosition(position_);
      Repaint();
      return previous;
    }
    case win::PBM_GETRANGE:
      if (auto* range = reinterpret_cast<win::PBRANGE*>(lparam))
        *range = {low_, high_};
      return wparam ? low_ : high_;
    case win::PBM_SETPOS:
      return SetPosition(static_cast<int>(wparam));
    // The sum is clamped too: 95 plus 10 in a range of 0 to 100 stops at 100, and the answer is
    // 95.
    case win::PBM_DELTAPOS:
      return SetPosition(position_ + static_cast<int>(wparam));
    case win::PBM_GETPOS:
      return position_;
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

void RegisterProgressClass() {
  RegisterControlClass(win::PROGRESS_CLASS, ControlWindowProc<ProgressView>);
}

}  // namespace ui

namespace mfc {

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

void CProgressCtrl::SetRange(short lower, short upper) {
  SendMessage(win::PBM_SETRANGE, 0, win::MAKELPARAM(lower, upper));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Zeroed so that both bounds read 0 if the message goes unanswered.
  win::PBRANGE range{};
  win::SendMessage(m_hWnd, win::PBM_GETRANGE, 1, reinterpret_cast<win::LPARAM>(&range));
  lower = range.iLow;
  upper = range.iHigh;
}

int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(SendMessage(win::PBM_SETPOS, static_cast<win::WPARAM>(position), 0));
}

int CProgressCtrl::GetPos() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::PBM_GETPOS, 0, 0));
}

}  // namespace mfc
