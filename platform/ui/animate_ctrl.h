// The animation control ("SysAnimate32"): plays a clip file (see avi_clip.h) frame by frame at
// its own rate. ACS_CENTER centres the frames in the control; ACS_TRANSPARENT leaves the pixels
// of the first frame's top-left colour unpainted, so the parent's background shows through.
#ifndef PLATFORM_UI_ANIMATE_CTRL_H_
#define PLATFORM_UI_ANIMATE_CTRL_H_

#include <string>

#include "platform/ui/wnd.h"
#include "platform/win/message.h"

namespace win {

inline constexpr char ANIMATE_CLASS[] = "SysAnimate32";

inline constexpr DWORD ACS_CENTER = 0x0001;
inline constexpr DWORD ACS_TRANSPARENT = 0x0002;

// lParam: the clip file's path, or null to close the clip. FALSE when the file cannot be read
// or is not a clip the control plays; the control is then empty.
inline constexpr UINT ACM_OPEN = WM_USER + 100;
// wParam: the times to play (-1: without end); lParam: the first frame in its low word, the last
// in its high word (0xFFFF: the clip's last).
inline constexpr UINT ACM_PLAY = WM_USER + 101;
inline constexpr UINT ACM_STOP = WM_USER + 102;
inline constexpr UINT ACM_ISPLAYING = WM_USER + 104;

}  // namespace win

namespace mfc {

class CAnimateCtrl : public CWnd {
  DECLARE_DYNAMIC(CAnimateCtrl)

 public:
  bool Open(const std::string& file);
  bool Play(win::UINT from, win::UINT to, win::UINT repeat);
  bool Stop();
  bool Close();
  bool IsPlaying() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_ANIMATE_CTRL_H_
