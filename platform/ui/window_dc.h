// The device contexts of a window: CPaintDC (BeginPaint and EndPaint around WM_PAINT) and
// CClientDC and CWindowDC (GetDC and ReleaseDC).
#ifndef PLATFORM_UI_WINDOW_DC_H_
#define PLATFORM_UI_WINDOW_DC_H_

#include "platform/ui/dc.h"
#include "platform/ui/paint.h"

namespace mfc {

class CWnd;

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  win::PAINTSTRUCT m_ps{};

 private:
  win::HWND hwnd_;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  win::HWND hwnd_;
};

using CWindowDC = CClientDC;

}  // namespace mfc

#endif  // PLATFORM_UI_WINDOW_DC_H_
