// The sheet's context-help mode (Shift+F1): the help cursor and the mouse capture until the user
// clicks a control, whose help then pops up, or leaves the mode with Escape. Process-wide; the
// sheet and its pages ask it first about cursors, commands and help calls. The user's input
// reaches the mode through the sheet's pre-translation.
#ifndef WIZARD_APP_CONTEXT_HELP_MODE_H_
#define WIZARD_APP_CONTEXT_HELP_MODE_H_

#include <functional>
#include <optional>

#include "platform/win/message.h"
#include "platform/win/types.h"

namespace mfc {
class CWnd;
}

class ContextHelpMode {
 public:
  static constexpr win::UINT kCommandHelp = 0x0365;   // WM_COMMANDHELP
  static constexpr win::UINT kExitHelpMode = 0x0367;  // WM_EXITHELPMODE

  static ContextHelpMode& Instance();

  // Runs the mode for `sheet` until a help context is found or the user leaves it; a context
  // found goes to the sheet as WM_COMMANDHELP.
  void Enter(mfc::CWnd* sheet);
  bool IsActive() const { return active_; }
  // While the mode runs: an input message of the sheet's, before it is delivered; true when the
  // mode took it. A key the mode does not take is only translated through `accelerators` (whose
  // commands then ask for their help), except a system key, which goes on.
  bool PreTranslate(win::MSG* message, const std::function<bool(win::MSG*)>& accelerators);
  // The help cursor while the mode runs; true when shown.
  bool OnSetCursor();
  // A menu or accelerator command while the mode runs asks for the command's help instead;
  // true when so.
  bool OnCommand(win::UINT id, win::HWND control);
  // A help call for a control clicked in the mode becomes a popup of that control's help.
  void AdjustWinHelp(win::ULONG_PTR* data, win::UINT* command);

 private:
  enum class Place { kNone, kInside, kOutside };

  ContextHelpMode() = default;
  // False when the message ends the mode (`context_` is set when a help context was found);
  // `deliver` tells whether the message goes on to its window.
  bool ProcessHelpMessage(const win::MSG& message, bool* deliver);
  // Takes or releases the capture for the sheet by the window at a point of the screen.
  Place SetHelpCapture(win::POINT point, win::HWND* window);
  static bool IsDescendant(win::HWND ancestor, win::HWND window);
  // The help context of a click in the sheet on `window` at a point of the screen.
  std::optional<win::DWORD> ContextAt(win::HWND window, win::POINT point);

  bool active_ = false;
  bool control_hit_ = false;
  bool finished_ = false;
  std::optional<win::DWORD> context_;
  win::HWND sheet_ = nullptr;
};

#endif  // WIZARD_APP_CONTEXT_HELP_MODE_H_
