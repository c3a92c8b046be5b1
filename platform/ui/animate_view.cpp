// "SysAnimate32": the animation control. Clips are not played here: opening one is refused
// (ACM_OPEN answers FALSE), so the control shows its background, as one without a clip does.
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

constexpr win::UINT ACM_OPEN = win::WM_USER + 100;
constexpr win::UINT ACM_PLAY = win::WM_USER + 101;
constexpr win::UINT ACM_STOP = win::WM_USER + 102;

class AnimateView : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    switch (message) {
      case ACM_OPEN:
      case ACM_PLAY:
      case ACM_STOP:
        return win::FALSE;
      default:
        return ControlDefaults(hwnd(), message, wparam, lparam);
    }
  }
  void Paint(win::HDC) override {}
};

}  // namespace

void RegisterAnimateClass() {
  RegisterControlClass("SysAnimate32", ControlWindowProc<AnimateView>);
}

}  // namespace ui
