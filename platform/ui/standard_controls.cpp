/*
 * Turns each call into one window message to the control in m_hWnd; check state and text limit
 * live in the control, with no copy here, so its window must exist first.
 */
#include "platform/ui/standard_controls.h"

namespace mfc {

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

int CButton::GetCheck() const {
  return static_cast<int>(win::SendMessage(m_hWnd, win::BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check) {
  win::SendMessage(m_hWnd, win::BM_SETCHECK, static_cast<win::WPARAM>(check), 0);
}

void CEdit::SetLimitText(win::UINT count) {
  win::SendMessage(m_hWnd, win::EM_LIMITTEXT, count, 0);
}

win::UINT CEdit::GetLimitText() const {
  return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::EM_GETLIMITTEXT, 0, 0));
}

}  // namespace mfc
