// TalvoraHyperLinkControl: a static text of a dialog made into a link. It is drawn in link
// colours (underlined by default), shows a hand cursor and an optional tooltip, takes the focus,
// and when clicked, or on Space or Enter, posts WM_COMMAND with its own id to its parent, which
// decides what the link opens.
#ifndef WIZARD_UI_TALVORA_HYPER_LINK_CONTROL_H_
#define WIZARD_UI_TALVORA_HYPER_LINK_CONTROL_H_

#include <string>

#include "platform/ui/tooltip_ctrl.h"
#include "wizard/ui/talvora_static_control.h"

class TalvoraHyperLinkControl : public TalvoraStaticControl {
 public:
  // Link style bits.
  static constexpr win::DWORD kUnderline = 0x01;
  static constexpr win::DWORD kHoverColour = 0x02;  // hoverColour while the mouse is over it
  static constexpr win::DWORD kSizeToText = 0x04;
  static constexpr win::DWORD kActivateOnButtonDown = 0x08;  // else when the button comes up
  static constexpr win::DWORD kFocusOnClick = 0x10;
  static constexpr win::DWORD kStandardCursor = 0x20;  // no hand cursor
  static constexpr win::DWORD kNoFocusColour = 0x40;
  static constexpr win::DWORD kShowTooltip = 0x80;
  static constexpr win::DWORD kNoFocusRect = 0x100;

  struct Colours {
    win::COLORREF link;
    win::COLORREF focus;
    win::COLORREF visited;
    win::COLORREF hover;
  };

  TalvoraHyperLinkControl();
  ~TalvoraHyperLinkControl() override;

  // A hover colour of -1 is the system's COLOR_HIGHLIGHT.
  void SetColours(win::COLORREF link,
                  win::COLORREF focus,
                  win::COLORREF visited,
                  win::COLORREF hover = static_cast<win::COLORREF>(-1));
  void SetColours(const Colours& colours);
  Colours GetColours() const { return colours_; }

  // False, changing nothing, when a bit is both removed and added. With `redraw` on a window:
  // the underline follows kUnderline, the window is sized to its text when kSizeToText was added,
  // and the control is redrawn when kHoverColour was removed.
  bool ModifyLinkStyle(win::DWORD remove, win::DWORD add, bool redraw = true);
  win::DWORD GetLinkStyle() const { return link_style_; }

  void SetTooltip(bool show, const std::string& text);
  void SetVisited(bool visited) { visited_ = visited; }
  bool GetVisited() const { return visited_; }

  // The hand cursor shared by every link of the process (cursor 3129 of the resource library);
  // a null cursor loads that one again.
  static void SetLinkCursor(win::HCURSOR cursor);
  static win::HCURSOR GetLinkCursor();

  // Tells the parent (WM_COMMAND with the control's id) and marks the link visited.
  void Activate();

  void SetText(const std::string& text) override;
  void DrawText(mfc::CDC* dc, const std::string& text) override;
  bool PreTranslateMessage(win::MSG* message) override;

 protected:
  void PreSubclassWindow() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  // The window fitted to the text it shows, in the control's font (kSizeToText only).
  void SizeToText();
  bool HasFont();
  void ChooseColour();
  void OnMouseMove(win::POINT at);

  bool focused_ = false;
  bool hovering_ = false;
  bool visited_ = false;
  bool focus_rect_drawn_ = false;
  win::DWORD link_style_ = kUnderline | kSizeToText | kFocusOnClick | kNoFocusColour;
  mfc::CToolTipCtrl tooltip_;
  Colours colours_{0xFF0000, 0x808000, 0x800080, 0x0000FF};
  std::string tooltip_text_;
};

#endif  // WIZARD_UI_TALVORA_HYPER_LINK_CONTROL_H_
