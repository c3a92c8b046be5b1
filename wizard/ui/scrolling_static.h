// ScrollingStatic: a static control that scrolls a list of lines up through its window, one
// pixel per step, after a start delay; when the last line has passed the first follows again.
// The last character of a line chooses how it is drawn: the first three markers (0x01, 0x02,
// 0x03) select text styles 0 to 2 and are not drawn, the fourth ("^") names a bitmap resource
// shown centred instead of the line, any other character selects style 3 for the whole line. An
// empty line is as high as the line before it. The background is a colour, a gradient of it, or
// a bitmap repeated under the text.
#ifndef WIZARD_UI_SCROLLING_STATIC_H_
#define WIZARD_UI_SCROLLING_STATIC_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/standard_controls.h"

class Bitmap;

class ScrollingStatic : public mfc::CStatic {
 public:
  static constexpr win::UINT_PTR kStepTimer = 150;
  static constexpr win::UINT_PTR kDelayTimer = 151;

  ScrollingStatic();
  ~ScrollingStatic() override;

  // The lines are the parts of string `id` of the resource library (or of `text`) between
  // the delimiters, empty parts kept; scrolling goes on from the first. False, with the lines
  // unchanged, when the library has no such string.
  bool SetLines(win::UINT id, char delimiter);
  void SetLinesFromText(const std::string& text, char delimiter);

  void SetStepInterval(int milliseconds) { step_interval_ = milliseconds; }
  // Index 0 is the background, 1 to 4 the colours of styles 0 to 3.
  void SetColour(int index, win::COLORREF colour);
  void SetStyleHeight(int style, int pixels);
  // DT_LEFT, DT_CENTER or DT_RIGHT.
  void SetStyleAlignment(int style, int alignment);
  void SetStyleWeight(int style, int weight);
  void SetStyleFace(int style, const std::string& face);
  // Style 3's marker is the one of bitmap lines.
  void SetStyleMarker(int style, char marker);
  void SetStyleUnderline(int style, bool on);
  void SetStyleItalic(int style, bool on);
  // Bitmap lines are drawn with light grey (0xC0C0C0) as their transparent colour.
  void SetTransparentBitmaps(bool on) { transparent_bitmaps_ = on; }
  // 0 plain; 1 the background colour to black, 2 to white, 3 black to it, 4 white to it.
  void SetGradientMode(int mode) { gradient_mode_ = mode; }
  // The bitmap resource of that name of the resource library, repeated under the text instead
  // of the background colour (or gradient); false, keeping the tile, when it cannot be loaded.
  bool SetTileBitmap(const char* name);

  // Starts the delay (string 8013 of the resource library, in seconds) and the steps; false,
  // starting nothing, without lines.
  bool StartScrolling();
  void StopScrolling();

  // Whether the lines have not yet wrapped around.
  bool IsFirstPass() const { return first_pass_; }

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  void OnTimer(win::UINT_PTR id) override;

 private:
  static constexpr int kStyles = 4;

  // One step: the next line when the current one has passed, the surface one pixel up, the
  // current line drawn one pixel further in, and the window brought up to date.
  void Step();
  void TakeNextLine();
  bool EnsureSurface(mfc::CDC* window, const win::RECT& client);
  // Fills `area` of the surface with the background (colour or gradient).
  void FillBackground(mfc::CDC* dc, const win::RECT& area, const win::RECT& client);
  // The current line in the bottom `scrolled_` pixels of the surface.
  void DrawCurrentLine(mfc::CDC* dc, const win::RECT& client);
  void DrawTextLine(mfc::CDC* dc, const win::RECT& client);
  void DrawBitmapLine(mfc::CDC* dc, const win::RECT& client);
  // Copies the surface to the window, over the tile when there is one.
  void ShowSurface(mfc::CDC* window, mfc::CDC* surface, const win::RECT& client);
  // The colour of the surface where no line was drawn.
  win::COLORREF SurfaceBackground() const;

  win::COLORREF background_colour_ = 0x02FFFFFF;
  std::array<win::COLORREF, kStyles> style_colour_;
  std::array<int, kStyles> style_height_{21, 19, 17, 15};
  int step_interval_ = 40;
  std::array<char, kStyles> style_marker_{'\x01', '\x02', '\x03', '^'};
  std::array<bool, kStyles> style_underline_{};
  std::array<bool, kStyles> style_italic_{};
  std::array<int, kStyles> style_alignment_{};
  std::array<std::string, kStyles> style_face_;
  std::array<int, kStyles> style_weight_{400, 400, 400, 400};
  std::vector<std::string> lines_;
  std::string current_text_;
  int tick_count_ = 1;
  std::size_t next_line_ = 0;
  int scrolled_ = 0;
  int line_height_ = 15;
  std::unique_ptr<Bitmap> line_bitmap_;
  mfc::CBitmap surface_;
  int line_bitmap_width_ = 0;
  int line_bitmap_height_ = 0;
  int line_bitmap_left_ = 0;
  bool bitmap_in_progress_ = false;
  mfc::CPalette tile_palette_;
  mfc::CBitmap tile_bitmap_;
  int tile_width_ = 0;
  int tile_height_ = 0;
  bool first_pass_ = true;
  int gradient_mode_ = 0;
  bool transparent_bitmaps_ = false;
  win::UINT_PTR step_timer_ = 0;
  win::UINT_PTR delay_timer_ = 0;
};

#endif  // WIZARD_UI_SCROLLING_STATIC_H_
