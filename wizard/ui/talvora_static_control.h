// The wizard's self-drawn texts: TalvoraStaticControl draws its text in its own font and colour,
// breaks it into lines at blanks (and, when asked, backslashes), shortens a path on the last
// visible line with "...", and changes text without flicker; GrellStatic may leave its
// background unerased; TalvoraDlgStaticControl repaints on the dialog colour. Each is attached to
// a static control of a dialog template. The text it shows is its own: WM_SETTEXT and SetText
// leave the window text as the template gave it.
#ifndef WIZARD_UI_TALVORA_STATIC_CONTROL_H_
#define WIZARD_UI_TALVORA_STATIC_CONTROL_H_

#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/standard_controls.h"

// Builds the wizard's text fonts: DEFAULT_GUI_FONT's LOGFONT with that size, weight, style and
// face (unless empty), as a point font for the screen.
void CreateStaticFont(mfc::CFont* font,
                      const std::string& face,
                      int points,
                      int weight,
                      bool italic,
                      bool underline);

class TalvoraStaticControl : public mfc::CStatic {
 public:
  TalvoraStaticControl();
  ~TalvoraStaticControl() override;

  void SetTextColour(win::COLORREF colour);
  void SetPointSize(int points);
  void SetWeight(int weight);
  // Format bits added to every drawing (DT_RIGHT ...); no redraw.
  void SetDrawTextFlags(win::UINT flags);
  void SetFaceName(const std::string& face);
  // Each argument other than -1 replaces the stored value; then the font is built again.
  void RecreateFont(win::COLORREF colour, int points, int weight);

  // Take effect at the next drawing.
  void SetPathEllipsis(bool on) { path_ellipsis_ = on; }
  void SetBreakAtBackslash(bool on) { break_at_backslash_ = on; }
  void SetWordWrap(bool on) { word_wrap_ = on; }
  // Take effect when the font is next built.
  void SetItalic(bool on) { italic_ = on; }
  void SetUnderline(bool on) { underline_ = on; }

  // Shows `text` at once without flicker, unless it is the text shown already.
  virtual void SetText(const std::string& text);
  // Draws a text in the client area, in the control's font and colour (grey while disabled).
  virtual void DrawText(mfc::CDC* dc, const std::string& text);
  // Resizes the window to its window text in the control's font, keeping its top-left corner.
  void FitToText();

  // The text the control shows (the window text until another was set).
  const std::string& GetText();
  int GetPointSize() const { return point_size_; }
  const std::string& GetFaceName() const { return face_name_; }
  int GetWeight() const { return weight_; }
  // The font the text is drawn in.
  mfc::CFont* font() { return &font_; }

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

  // Takes the text from the window text the first time it is needed.
  void LoadText();
  // Replaces the text (unless equal) and repaints through a bitmap filled with `background`.
  void SetTextOffScreen(const std::string& text, win::COLORREF background);
  // Draws the text into a bitmap filled with `background` and copies it to the window at once.
  void RepaintOffScreen(win::COLORREF background);

 private:
  void BuildFont();
  // The lines of `text` broken by the control itself.
  void DrawLines(mfc::CDC* dc, std::string text, const win::RECT& client);

  bool text_loaded_ = false;
  std::string text_;
  win::COLORREF text_colour_ = 0;
  std::string face_name_;
  bool transparent_ = true;
  mfc::CFont font_;
  int point_size_ = 10;
  win::UINT draw_text_flags_ = 0;
  int weight_ = 400;
  bool path_ellipsis_ = false;
  bool italic_ = false;
  bool underline_ = false;
  bool break_at_backslash_ = false;
  bool word_wrap_ = true;
};

// On the wizard's white pages: erases its background only when made to.
class GrellStatic : public TalvoraStaticControl {
 public:
  explicit GrellStatic(bool erase_background = false);

  void SetText(const std::string& text) override;
  // Repaints the same way when the weight changes.
  void SetWeightAndRedraw(int weight);

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  bool erase_background_;
};

// On a dialog's background: repaints on the dialog colour.
class TalvoraDlgStaticControl : public TalvoraStaticControl {
 public:
  void SetText(const std::string& text) override;
};

#endif  // WIZARD_UI_TALVORA_STATIC_CONTROL_H_
