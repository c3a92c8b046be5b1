/*
 * Draws a static control's text from a private copy and in a private font. LoadText fills the copy
 * on first need; afterwards SetText replaces it and repaints through an off-screen bitmap, while
 * WM_SETTEXT replaces it and invalidates. Both ways, like WM_PAINT, end in the virtual DrawText,
 * so a derived class's drawing applies everywhere. Most font setters rebuild the font at once, but
 * none of them repaints.
 */
#include "wizard/ui/talvora_static_control.h"

#include <cstring>

#include "platform/ui/window_dc.h"
#include "shared/ui/window_helpers.h"
#include "wizard/ui/static_text_layout.h"

namespace {

constexpr win::COLORREF kUnchanged = static_cast<win::COLORREF>(-1);
// White with 2 in the high byte, the PALETTERGB form: on a palette device the nearest palette
// entry is used.
constexpr win::COLORREF kPaletteWhite = 0x02FFFFFF;

}  // namespace

void CreateStaticFont(mfc::CFont* font,
                      const std::string& face,
                      int points,
                      int weight,
                      bool italic,
                      bool underline) {
  // Frees the font built before, so that the same object can be filled again.
  font->DeleteObject();
  win::LOGFONT logfont{};
  // The stock font supplies the fields not set below, such as the character set.
  win::GetObject(win::GetStockObject(win::DEFAULT_GUI_FONT), sizeof logfont, &logfont);
  // CreatePointFontIndirect expects tenths of a point: 10 points become 100.
  logfont.lfHeight = points * 10;
  logfont.lfWeight = weight;
  logfont.lfItalic = italic;
  logfont.lfUnderline = underline;
  if (!face.empty()) {
    std::memset(logfont.lfFaceName, 0, sizeof logfont.lfFaceName);
    // At most 31 characters are copied into the 32-byte field; strncpy adds no end to a longer
    // name, and the cleared last byte serves as one.
    std::strncpy(logfont.lfFaceName, face.c_str(), sizeof logfont.lfFaceName - 1);
  }
  font->CreatePointFontIndirect(&logfont, mfc::CDC::FromHandle(win::GetDC(nullptr)));
}

TalvoraStaticControl::TalvoraStaticControl() {
  // Builds the first font from the members' defaults, 10 points and weight 400, so a font exists
  // before any setter is called.
  SetFaceName("Arial");
}

TalvoraStaticControl::~TalvoraStaticControl() = default;

void TalvoraStaticControl::SetTextColour(win::COLORREF colour) {
  text_colour_ = colour;
  BuildFont();
}

void TalvoraStaticControl::SetPointSize(int points) {
  point_size_ = points;
  BuildFont();
}

void TalvoraStaticControl::SetWeight(int weight) {
  weight_ = weight;
  BuildFont();
}

void TalvoraStaticControl::SetDrawTextFlags(win::UINT flags) {
  draw_text_flags_ = flags;
}

void TalvoraStaticControl::SetFaceName(const std::string& face) {
  face_name_ = face;
  BuildFont();
}

void TalvoraStaticControl::RecreateFont(win::COLORREF colour, int points, int weight) {
  if (colour != kUnchanged)
    text_colour_ = colour;
  if (points != -1)
    point_size_ = points;
  if (weight != -1)
    weight_ = weight;
  BuildFont();
}

void TalvoraStaticControl::BuildFont() {
  CreateStaticFont(&font_, face_name_, point_size_, weight_, italic_, underline_);
}

void TalvoraStaticControl::LoadText() {
  // The window text is read at most once. A text set before the window exists therefore survives
  // the attachment.
  if (text_loaded_)
    return;
  text_ = m_hWnd ? GetWindowText() : std::string();
  text_loaded_ = true;
}

const std::string& TalvoraStaticControl::GetText() {
  LoadText();
  return text_;
}

void TalvoraStaticControl::SetText(const std::string& text) {
  SetTextOffScreen(text, kPaletteWhite);
}

void TalvoraStaticControl::SetTextOffScreen(const std::string& text, win::COLORREF background) {
  // Loaded first so that the comparison is with the text on display; otherwise setting an empty
  // text could look like no change.
  LoadText();
  if (text == text_)
    return;
  text_ = text;
  RepaintOffScreen(background);
}

void TalvoraStaticControl::RepaintOffScreen(win::COLORREF background) {
  if (!m_hWnd)
    return;
  win::RECT client{};
  GetClientRect(&client);
  mfc::CClientDC window(this);
  mfc::CDC memory;
  mfc::CBitmap picture;
  // Compatible with the window, not with the memory context, whose initial bitmap is monochrome
  // and would give a monochrome picture. On failure the new text is already stored and appears at
  // the next painting.
  if (!memory.CreateCompatibleDC(&window) ||
      !picture.CreateCompatibleBitmap(&window, client.right, client.bottom))
    return;
  mfc::CBitmap* previous = memory.SelectObject(&picture);
  memory.FillSolidRect(client, background);
  DrawText(&memory, text_);
  window.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, win::SRCCOPY);
  // The picture is destroyed before the memory context, being declared after it, so it must be
  // deselected here first.
  memory.SelectObject(previous);
}

void TalvoraStaticControl::DrawText(mfc::CDC* dc, const std::string& text) {
  if (text.empty())
    return;
  if (transparent_)
    dc->SetBkMode(win::TRANSPARENT);
  win::HGDIOBJ previous_font = dc->SelectObject(&font_);
  win::COLORREF previous_colour =
      dc->SetTextColor(IsWindowEnabled() ? text_colour_ : win::GetSysColor(win::COLOR_GRAYTEXT));
  win::RECT client{};
  GetClientRect(&client);
  if (!word_wrap_) {
    // DT_MODIFYSTRING may add up to four characters.
    std::string copy = text;
    copy.append(4, '\0');
    win::DrawText(dc->GetSafeHdc(), copy.data(), static_cast<int>(text.size()), &client,
                  draw_text_flags_ | win::DT_SINGLELINE | win::DT_EXPANDTABS |
                      win::DT_PATH_ELLIPSIS | win::DT_END_ELLIPSIS | win::DT_WORD_ELLIPSIS |
                      win::DT_MODIFYSTRING);
  } else {
    DrawLines(dc, text, client);
  }
  // Colour and font are put back because the context may outlive this call, and BuildFont cannot
  // delete a font that is still selected.
  dc->SetTextColor(previous_colour);
  dc->SelectObject(previous_font);
}

// Takes the text by value and eats it from the front, one line per turn, until nothing is left.
void TalvoraStaticControl::DrawLines(mfc::CDC* dc, std::string text, const win::RECT& client) {
  win::TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  win::SIZE extent = dc->GetTextExtent(text);
  // Measured as a single line, so cy is one line's height: a client area 39 high with cy 16 has 2
  // visible lines.
  int visible_lines = extent.cy > 0 ? (client.bottom - client.top) / extent.cy : 0;
  int width = client.right - client.left;
  if (width <= 0)
    return;
  int line_height = metrics.tmHeight + metrics.tmInternalLeading + metrics.tmExternalLeading;
  win::RECT line{client.left, client.top, client.right, client.top + line_height};
  for (int number = 1;; ++number) {
    auto length = static_cast<std::size_t>(BreakPosition(dc, text, width, break_at_backslash_));
    // On the last visible line the whole remainder is replaced by its shortened form, which also
    // ends the loop. Without path_ellipsis_ the lines run on below the visible area.
    if (path_ellipsis_ && number == visible_lines && length < text.size()) {
      text = number == 1 ? ShortenFirstLine(dc, text, width) : ShortenLaterLine(dc, text, width);
      length = text.size();
    }
    dc->DrawText(text.substr(0, length), &line,
                 draw_text_flags_ | win::DT_SINGLELINE | win::DT_EXPANDTABS);
    if (length >= text.size())
      break;
    // The step is tmHeight, less than line_height when there is leading. With tmHeight 16,
    // internal leading 3 and external 0, the first rectangle covers 0 to 19 and the second 16 to
    // 35.
    line.top += metrics.tmHeight;
    line.bottom = line.top + line_height;
    text.erase(0, length);
    DropLineStart(&text);
  }
}

void TalvoraStaticControl::FitToText() {
  mfc::CClientDC dc(this);
  win::HGDIOBJ previous = dc.SelectObject(&font_);
  // Measures the window text, not the text set through SetText, and adds nothing for a border.
  win::SIZE size = dc.GetTextExtent(GetWindowText());
  dc.SelectObject(previous);
  win::RECT rect = GetWindowRectInParent(m_hWnd);
  rect.right = rect.left + size.cx;
  rect.bottom = rect.top + size.cy;
  MoveWindowRect(m_hWnd, rect, false);
}

win::LRESULT TalvoraStaticControl::WindowProc(win::UINT message,
                                              win::WPARAM wparam,
                                              win::LPARAM lparam) {
  switch (message) {
    case win::WM_PAINT: {
      // The paint context must be created even for an empty text: it validates the window, and
      // without that WM_PAINT would keep coming.
      mfc::CPaintDC dc(this);
      LoadText();
      DrawText(&dc, text_);
      return 0;
    }
    // Not passed to CStatic, which would store the text and paint it in its own way. A null
    // pointer counts as an empty text.
    case win::WM_SETTEXT: {
      LoadText();
      std::string text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      if (text != text_) {
        text_ = text;
        Invalidate(true);
      }
      return win::TRUE;
    }
    case win::WM_ENABLE:
      // The text turns grey or back, so it is redrawn; the message then goes on to the base class.
      Invalidate(false);
      break;
    default:
      break;
  }
  return CStatic::WindowProc(message, wparam, lparam);
}

GrellStatic::GrellStatic(bool erase_background) : erase_background_(erase_background) {}

void GrellStatic::SetText(const std::string& text) {
  SetTextOffScreen(text, kPaletteWhite);
}

void GrellStatic::SetWeightAndRedraw(int weight) {
  if (weight == GetWeight())
    return;
  SetWeight(weight);
  // RepaintOffScreen draws the stored copy as it is, so the copy must be loaded first. SetWeight
  // has rebuilt the font but painted nothing.
  LoadText();
  RepaintOffScreen(kPaletteWhite);
}

win::LRESULT GrellStatic::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Claims the erasing is done, so whatever lies behind stays. Old text is covered by the white
  // fill of the off-screen repaint instead.
  if (message == win::WM_ERASEBKGND && !erase_background_)
    return win::TRUE;
  return TalvoraStaticControl::WindowProc(message, wparam, lparam);
}

void TalvoraDlgStaticControl::SetText(const std::string& text) {
  SetTextOffScreen(text, win::GetSysColor(win::COLOR_BTNFACE));
}
