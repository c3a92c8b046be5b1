/*
 * Ties a window's device context to an object's lifetime: constructors obtain and attach the
 * handle, and destructors detach it before giving it back.
 */
#include "platform/ui/window_dc.h"

#include "platform/ui/wnd.h"

namespace mfc {

CPaintDC::CPaintDC(CWnd* window) : hwnd_(window->GetSafeHwnd()) {
  Attach(win::BeginPaint(hwnd_, &m_ps));
}

CPaintDC::~CPaintDC() {
  Detach();
  win::EndPaint(hwnd_, &m_ps);
}

CClientDC::CClientDC(CWnd* window) : hwnd_(window ? window->GetSafeHwnd() : nullptr) {
  Attach(win::GetDC(hwnd_));
}

CClientDC::~CClientDC() {
  win::ReleaseDC(hwnd_, Detach());
}

}  // namespace mfc
