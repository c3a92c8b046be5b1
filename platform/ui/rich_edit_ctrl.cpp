/*
 * Wraps the rich edit control's messages in typed calls, while the control itself holds the text
 * and the options.
 */
#include "platform/ui/rich_edit_ctrl.h"

#include "platform/ui/window_host.h"

namespace mfc {

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

bool AfxInitRichEdit() {
  ui::RegisterWindowClasses();
  return true;
}

// SendMessage returns when the stream has ended, so `stream` may be a local variable; the caller
// can read dwError from it afterwards.
long CRichEditCtrl::StreamIn(int format, win::EDITSTREAM& stream) {
  return static_cast<long>(win::SendMessage(m_hWnd, win::EM_STREAMIN,
                                            static_cast<win::WPARAM>(format),
                                            reinterpret_cast<win::LPARAM>(&stream)));
}

win::UINT CRichEditCtrl::SetOptions(win::WORD operation, win::DWORD flags) {
  return static_cast<win::UINT>(win::SendMessage(m_hWnd, win::EM_SETOPTIONS, operation, flags));
}

win::DWORD CRichEditCtrl::GetOptions() const {
  return static_cast<win::DWORD>(win::SendMessage(m_hWnd, win::EM_GETOPTIONS, 0, 0));
}

}  // namespace mfc
