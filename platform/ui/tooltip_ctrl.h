// The tooltip control ("tooltips_class32") with one tool at a time: the tool's window relays its
// mouse messages (TTM_RELAYEVENT); while the mouse rests in the tool's rectangle the tip shows
// the tool's text in a small popup under the mouse, and a button press or leaving the rectangle
// hides it. Without TTS_ALWAYSTIP it shows only while the tool's window is in the active window.
#ifndef PLATFORM_UI_TOOLTIP_CTRL_H_
#define PLATFORM_UI_TOOLTIP_CTRL_H_

#include <string>

#include "platform/ui/wnd.h"

namespace win {

inline constexpr char TOOLTIPS_CLASS[] = "tooltips_class32";

inline constexpr DWORD TTS_ALWAYSTIP = 0x01;

inline constexpr UINT TTM_ACTIVATE = 0x0401;
inline constexpr UINT TTM_ADDTOOL = 0x0404;
inline constexpr UINT TTM_DELTOOL = 0x0405;
inline constexpr UINT TTM_RELAYEVENT = 0x0407;
inline constexpr UINT TTM_GETTEXT = 0x040B;
inline constexpr UINT TTM_UPDATETIPTEXT = 0x040C;
inline constexpr UINT TTM_GETTOOLCOUNT = 0x040D;

struct TOOLINFO {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  char* lpszText;
  LPARAM lParam;
};

}  // namespace win

namespace mfc {

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  // A popup tooltip window for the tools of `parent`'s windows.
  bool Create(CWnd* parent, win::DWORD style = 0);
  // `rect` in `window`'s client coordinates.
  bool AddTool(CWnd* window, const std::string& text, const win::RECT& rect, win::UINT_PTR id);
  void DelTool(CWnd* window, win::UINT_PTR id);
  void UpdateTipText(const std::string& text, CWnd* window, win::UINT_PTR id);
  int GetToolCount() const;
  // The tool's text; empty for another tool.
  std::string GetText(CWnd* window, win::UINT_PTR id) const;
  // Hands the tip a mouse message of a tool's window.
  void RelayEvent(win::MSG* message);
};

}  // namespace mfc

#endif  // PLATFORM_UI_TOOLTIP_CTRL_H_
