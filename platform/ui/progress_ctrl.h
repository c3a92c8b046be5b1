// The progress bar ("msctls_progress32"): a range, a position inside it, and a bar filled in
// proportion (one block when PBS_SMOOTH is off is drawn the same: a continuous fill).
#ifndef PLATFORM_UI_PROGRESS_CTRL_H_
#define PLATFORM_UI_PROGRESS_CTRL_H_

#include "platform/ui/wnd.h"
#include "platform/win/message.h"

namespace win {

inline constexpr char PROGRESS_CLASS[] = "msctls_progress32";

inline constexpr DWORD PBS_SMOOTH = 0x01;

// PBM_SETRANGE: lParam holds the lower bound in its low word and the upper in its high word;
// answers the previous range the same way. PBM_SETPOS answers the previous position.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// wParam TRUE: the lower bound, else the upper; with a PBRANGE* in lParam both.
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

struct PBRANGE {
  int iLow;
  int iHigh;
};

}  // namespace win

namespace mfc {

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)

 public:
  void SetRange(short lower, short upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int position);
  int GetPos() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_PROGRESS_CTRL_H_
