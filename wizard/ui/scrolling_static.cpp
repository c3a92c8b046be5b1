/*
 * Scrolls lines of text and bitmaps upward through a static control, one pixel row per timer step.
 * The picture lives in an off-screen surface: each step shifts it up, clears the bottom row, draws
 * the current line a row further in and copies the result to the window. When a line has had its
 * height in steps, the next is taken, and after the last the first comes again. A line's last
 * character picks its style or marks it as the name of a bitmap. Lines must be set before
 * scrolling starts.
 */
#include "wizard/ui/scrolling_static.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/window_dc.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kStartDelaySeconds = 8013;
constexpr win::COLORREF kLightGrey = 0xC0C0C0;
constexpr win::COLORREF kPaletteBlack = 0x02000000;
constexpr win::DWORD kProofQuality = 2;
constexpr win::DWORD kPitchAndFamily = 6;

// Empty pieces are kept, so "a||b" split at '|' gives "a", "" and "b". An empty text gives one
// empty line, so the result has at least one element.
std::vector<std::string> SplitLines(const std::string& text, char delimiter) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(delimiter, start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      return lines;
    start = end + 1;
  }
}

// A component of band `band` (0 to 255) of a gradient from or to `value`.
int GradientComponent(int value, int mode, int band) {
  // f runs from 0 in the first band to 1 in the last. For a value of 200, mode 1 goes from 200 to
  // 0, mode 2 from 200 to 255, mode 3 from 0 to 200, and the default from 255 to 200.
  double f = band / 255.0;
  switch (mode) {
    case 1:
      return static_cast<int>(value * (1 - f));
    case 2:
      return static_cast<int>(value + (255 - value) * f);
    case 3:
      return static_cast<int>(value * f);
    default:
      return static_cast<int>(255 - (255 - value) * f);
  }
}

// Stores a style's value; other indexes change nothing.
template <class T, class V>
void SetStyleValue(std::array<T, 4>* values, int style, const V& value) {
  // Compared as a signed number, so that -1 is refused here instead of becoming a huge index in
  // the cast.
  if (style >= 0 && style < static_cast<int>(values->size()))
    (*values)[static_cast<std::size_t>(style)] = value;
}

}  // namespace

ScrollingStatic::ScrollingStatic() {
  style_colour_.fill(kPaletteBlack);
  style_face_.fill("MS Sans Serif");
}

ScrollingStatic::~ScrollingStatic() = default;

bool ScrollingStatic::SetLines(win::UINT id, char delimiter) {
  std::string text = LoadResourceString(id);
  // A missing or empty string leaves the present lines in place.
  if (text.empty())
    return false;
  SetLinesFromText(text, delimiter);
  return true;
}

void ScrollingStatic::SetLinesFromText(const std::string& text, char delimiter) {
  lines_ = SplitLines(text, delimiter);
  next_line_ = 0;
  tick_count_ = 1;
  scrolled_ = 0;
}

bool ScrollingStatic::SetTileBitmap(const char* name) {
  // The new tile is loaded and given its palette in local objects, so a failed load leaves the
  // earlier tile untouched.
  mfc::CBitmap tile;
  if (!tile.LoadBitmap(mfc::AfxGetResourceHandle(), name))
    return false;
  win::BITMAP info{};
  tile.GetBitmap(&info);
  // The tile's own colours as its palette; a halftone one for a picture of more colours.
  mfc::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  mfc::CBitmap* previous = dc.SelectObject(&tile);
  std::vector<win::RGBQUAD> table(256);
  // The colour table can be read only while the bitmap is selected in the device context. The call
  // returns 0 for a bitmap without a table, which leads to the halftone palette.
  win::UINT colours = win::GetDIBColorTable(dc, 0, 256, table.data());
  dc.SelectObject(previous);
  mfc::CPalette palette;
  if (colours > 0) {
    std::vector<win::BYTE> storage(sizeof(win::LOGPALETTE) + colours * sizeof(win::PALETTEENTRY));
    auto* entries = reinterpret_cast<win::LOGPALETTE*>(storage.data());
    entries->palVersion = 0x300;
    entries->palNumEntries = static_cast<win::WORD>(colours);
    for (win::UINT i = 0; i < colours; ++i)
      entries->palPalEntry[i] =
          win::PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    palette.CreatePalette(entries);
  } else {
    palette.CreateHalftonePalette(&dc);
  }
  // The old handles are freed before the new ones are attached. Detach passes ownership to the
  // members, so the locals do not delete the handles when they go out of scope.
  tile_bitmap_.DeleteObject();
  tile_bitmap_.Attach(tile.Detach());
  tile_palette_.DeleteObject();
  tile_palette_.Attach(palette.Detach());
  tile_width_ = info.bmWidth;
  tile_height_ = info.bmHeight;
  return true;
}

// Index 0 is the background and the styles count from 1 here, unlike in the other setters, where
// they count from 0: colour index 3 belongs to style 2. Other indexes are ignored.
void ScrollingStatic::SetColour(int index, win::COLORREF colour) {
  if (index == 0)
    background_colour_ = colour;
  else if (index >= 1 && index <= kStyles)
    style_colour_[static_cast<std::size_t>(index - 1)] = colour;
}

void ScrollingStatic::SetStyleHeight(int style, int pixels) {
  SetStyleValue(&style_height_, style, pixels);
}

void ScrollingStatic::SetStyleAlignment(int style, int alignment) {
  SetStyleValue(&style_alignment_, style, alignment);
}

void ScrollingStatic::SetStyleWeight(int style, int weight) {
  SetStyleValue(&style_weight_, style, weight);
}

void ScrollingStatic::SetStyleFace(int style, const std::string& face) {
  SetStyleValue(&style_face_, style, face);
}

// The markers of styles 0 to 2 select a text style. The marker of style 3 says instead that the
// rest of the line names a bitmap.
void ScrollingStatic::SetStyleMarker(int style, char marker) {
  SetStyleValue(&style_marker_, style, marker);
}

void ScrollingStatic::SetStyleUnderline(int style, bool on) {
  SetStyleValue(&style_underline_, style, on);
}

void ScrollingStatic::SetStyleItalic(int style, bool on) {
  SetStyleValue(&style_italic_, style, on);
}

bool ScrollingStatic::StartScrolling() {
  if (lines_.empty())
    return false;
  // Dropping the surface makes the first step build one with the current client size and
  // background.
  surface_.DeleteObject();
  // The string holds seconds: "3" gives 3000 milliseconds. Text that is not a number counts as 0.
  int delay = std::atoi(LoadResourceString(kStartDelaySeconds).c_str());
  delay_timer_ = SetTimer(kDelayTimer, static_cast<win::UINT>(delay) * 1000);
  // Both timers start together, but OnTimer ignores the steps until the delay has run out.
  step_timer_ = SetTimer(kStepTimer, static_cast<win::UINT>(step_interval_));
  next_line_ = 0;
  tick_count_ = 1;
  scrolled_ = 0;
  return true;
}

// The lines are kept, so StartScrolling can begin again from the first. The window keeps its last
// picture, and a second call finds both timer values at zero and kills nothing.
void ScrollingStatic::StopScrolling() {
  if (delay_timer_)
    KillTimer(kDelayTimer);
  if (step_timer_)
    KillTimer(kStepTimer);
  delay_timer_ = 0;
  step_timer_ = 0;
  surface_.DeleteObject();
}

void ScrollingStatic::OnTimer(win::UINT_PTR id) {
  if (id == kDelayTimer) {
    // The delay fires once; clearing delay_timer_ is what lets the step timer through.
    KillTimer(kDelayTimer);
    delay_timer_ = 0;
  } else if (id == kStepTimer && !delay_timer_) {
    Step();
  }
}

win::LRESULT ScrollingStatic::WindowProc(win::UINT message,
                                         win::WPARAM wparam,
                                         win::LPARAM lparam) {
  switch (message) {
    case win::WM_PAINT: {
      // Nothing is drawn: the window shows what the last step copied to it and is brought up to
      // date by the next one.
      mfc::CPaintDC dc(this);
      // The paint context is needed although nothing is drawn: it validates the window, and
      // without it WM_PAINT would keep coming.
      return 0;
    }
    case win::WM_ERASEBKGND:
      // As the static class: no background of its own, what lies beneath shows until the first
      // step.
      return win::TRUE;
    case win::WM_DESTROY: {
      win::LRESULT result = CStatic::WindowProc(message, wparam, lparam);
      // With the lines gone, StartScrolling refuses until new ones are set.
      lines_.clear();
      return result;
    }
    default:
      return CStatic::WindowProc(message, wparam, lparam);
  }
}

void ScrollingStatic::Step() {
  // Ticks do not count while a bitmap scrolls in, as its length is its own height and
  // DrawBitmapLine ends it.
  if (!bitmap_in_progress_) {
    // TakeNextLine sets the count to 1, so with a line height of 20 the following steps see 1, 2
    // and so on, and the 20th takes the next line. Each line thus gets 20 steps.
    int old = tick_count_++;
    if (line_height_ > 0 && old % line_height_ == 0)
      TakeNextLine();
  }
  win::RECT client{};
  GetClientRect(&client);
  mfc::CClientDC window(this);
  mfc::CDC dc;
  if (!dc.CreateCompatibleDC(&window) || !EnsureSurface(&window, client))
    return;
  mfc::CBitmap* previous = dc.SelectObject(&surface_);
  dc.ScrollDC(0, -1, client, client, nullptr, nullptr);
  // Scrolling leaves the old content in the bottom row, so that row is filled again. The whole
  // client area goes along because the gradient's bands are measured across its width.
  FillBackground(&dc, win::RECT{client.left, client.bottom - 1, client.right, client.bottom},
                 client);
  ++scrolled_;
  DrawCurrentLine(&dc, client);
  ShowSurface(&window, &dc, client);
  // The surface outlives this context and must be deselected, or it could be neither selected in
  // the next step nor deleted.
  dc.SelectObject(previous);
}

void ScrollingStatic::TakeNextLine() {
  tick_count_ = 1;
  // The line list can be empty once the window is destroyed; an empty text then stands in.
  current_text_ = next_line_ < lines_.size() ? lines_[next_line_] : std::string();
  // With three lines, taking index 2 brings next_line_ to 3, which wraps to 0.
  if (++next_line_ >= lines_.size()) {
    first_pass_ = false;
    next_line_ = 0;
  }
  scrolled_ = 0;
  if (current_text_.empty() || current_text_.back() != style_marker_[3])
    return;
  std::string name = current_text_.substr(0, current_text_.size() - 1);
  auto bitmap = std::make_unique<Bitmap>();
  // If the bitmap cannot be loaded, current_text_ keeps its marker, by which DrawTextLine knows to
  // show the whole text instead.
  if (!bitmap->LoadBitmap(mfc::AfxGetResourceHandle(), name.c_str()))
    return;
  line_bitmap_ = std::move(bitmap);
  const win::BITMAP& info = line_bitmap_->GetBitmapInfo();
  win::RECT client{};
  GetClientRect(&client);
  line_bitmap_width_ = info.bmWidth;
  line_bitmap_height_ = info.bmHeight;
  // A bitmap 120 wide in a client area of 200 starts at 40. A wider one gets a negative left edge
  // and is cut equally on both sides.
  line_bitmap_left_ = (client.right - client.left - info.bmWidth) / 2;
  bitmap_in_progress_ = true;
}

bool ScrollingStatic::EnsureSurface(mfc::CDC* window, const win::RECT& client) {
  // One surface serves all steps until StartScrolling or StopScrolling drops it.
  if (surface_.GetSafeHandle())
    return true;
  if (!surface_.CreateCompatibleBitmap(window, client.right, client.bottom))
    return false;
  mfc::CDC dc;
  dc.CreateCompatibleDC(window);
  mfc::CBitmap* previous = dc.SelectObject(&surface_);
  // A new bitmap has no defined content, so it is filled whole once; later steps fill only the
  // bottom row.
  FillBackground(&dc, client, client);
  dc.SelectObject(previous);
  return true;
}

// The fill and the mask in ShowSurface both use this colour and must agree, or the tile would not
// show through. With a tile and transparent bitmaps it is the light grey, so light grey parts of a
// line's bitmap show the tile too.
win::COLORREF ScrollingStatic::SurfaceBackground() const {
  return transparent_bitmaps_ && tile_bitmap_.GetSafeHandle() ? kLightGrey : background_colour_;
}

void ScrollingStatic::FillBackground(mfc::CDC* dc, const win::RECT& area, const win::RECT& client) {
  // A tile rules out the gradient, because the mask can pick out only one background colour.
  if (gradient_mode_ < 1 || gradient_mode_ > 4 || tile_bitmap_.GetSafeHandle()) {
    dc->FillSolidRect(area, SurfaceBackground());
    return;
  }
  int width = client.right - client.left;
  for (int band = 0; band < 256; ++band) {
    // Multiplying before dividing makes each band end where the next begins. At width 300, band 0
    // covers 0 to 1 and band 255 covers 298 to 300, so the full width is filled.
    win::RECT strip{client.left + band * width / 256, area.top,
                    client.left + (band + 1) * width / 256, area.bottom};
    // Below a width of 256 some bands have no pixels: at width 100, band 0 runs from 0 to 0.
    if (strip.right <= strip.left)
      continue;
    dc->FillSolidRect(
        strip, win::RGB(static_cast<win::BYTE>(GradientComponent(win::GetRValue(background_colour_),
                                                                 gradient_mode_, band)),
                        static_cast<win::BYTE>(GradientComponent(win::GetGValue(background_colour_),
                                                                 gradient_mode_, band)),
                        static_cast<win::BYTE>(GradientComponent(win::GetBValue(background_colour_),
                                                                 gradient_mode_, band))));
  }
}

void ScrollingStatic::DrawCurrentLine(mfc::CDC* dc, const win::RECT& client) {
  if (bitmap_in_progress_)
    DrawBitmapLine(dc, client);
  else if (!current_text_.empty())
    DrawTextLine(dc, client);
}

void ScrollingStatic::DrawTextLine(mfc::CDC* dc, const win::RECT& client) {
  // With scrolled_ at 5 the line's top lies 5 rows above the bottom edge, so only its upper 5 rows
  // are visible. The bottom given here is replaced once the height is known.
  win::RECT line{client.left, client.bottom - scrolled_, client.right, 0};
  dc->SetBkMode(win::TRANSPARENT);
  if (current_text_.back() == style_marker_[3]) {
    // A bitmap line whose bitmap is missing: its whole text in the DC's own font and colour.
    line.bottom = line.top + line_height_;
    dc->DrawText(current_text_, &line, win::DT_CENTER | win::DT_NOPREFIX | win::DT_SINGLELINE);
    return;
  }
  std::string text = current_text_;
  // A line without a marker takes style 3.
  std::size_t style = 3;
  for (std::size_t marker = 0; marker < 3; ++marker)
    if (text.back() == style_marker_[marker]) {
      // The marker is removed before drawing. The loop must stop here, as a line of only a marker
      // is now empty and back() would be invalid; it scrolls by as a blank line of that style's
      // height.
      style = marker;
      text.pop_back();
      break;
    }
  mfc::CFont font;
  font.Attach(win::CreateFont(style_height_[style], 0, 0, 0, style_weight_[style],
                              style_italic_[style], style_underline_[style], 0, win::ANSI_CHARSET,
                              0, 0, kProofQuality, kPitchAndFamily, style_face_[style].c_str()));
  // This height decides when Step takes the next line. An empty line does not come here and so
  // keeps the height of the line before it.
  line_height_ = style_height_[style];
  line.bottom = line.top + line_height_;
  win::HGDIOBJ previous_font = dc->SelectObject(&font);
  win::COLORREF previous_colour = dc->SetTextColor(style_colour_[style]);
  dc->DrawText(text, &line,
               win::DT_NOPREFIX | win::DT_EXPANDTABS | win::DT_SINGLELINE |
                   static_cast<win::UINT>(style_alignment_[style]));
  dc->SetTextColor(previous_colour);
  // The old font goes back before `font` is destroyed at the end of the method.
  dc->SelectObject(previous_font);
}

void ScrollingStatic::DrawBitmapLine(mfc::CDC* dc, const win::RECT& client) {
  // Only the rows already scrolled in are drawn: 12 of a bitmap 40 high after 12 steps.
  int rows = std::min(scrolled_, line_bitmap_height_);
  int top = client.bottom - scrolled_;
  if (transparent_bitmaps_ && !tile_bitmap_.GetSafeHandle()) {
    line_bitmap_->DrawTransparent(dc, line_bitmap_left_, top, kLightGrey, nullptr,
                                  line_bitmap_width_, rows);
  } else {
    mfc::CDC source;
    source.CreateCompatibleDC(dc);
    mfc::CBitmap* previous = source.SelectObject(line_bitmap_.get());
    dc->BitBlt(line_bitmap_left_, top, line_bitmap_width_, rows, &source, 0, 0, win::SRCCOPY);
    source.SelectObject(previous);
  }
  // The bitmap is fully in, so it is released and its text cleared, and nothing more is drawn for
  // it. Ticks count from 1 again: with a line height of 16, the 16th step from here takes the next
  // line.
  if (scrolled_ >= line_bitmap_height_) {
    line_bitmap_.reset();
    bitmap_in_progress_ = false;
    current_text_.clear();
    tick_count_ = 1;
  }
}

void ScrollingStatic::ShowSurface(mfc::CDC* window, mfc::CDC* surface, const win::RECT& client) {
  int width = client.right, height = client.bottom;
  // A tile size of zero would keep the tiling loops below from advancing, so the surface is then
  // copied as it is.
  if (!tile_bitmap_.GetSafeHandle() || tile_width_ <= 0 || tile_height_ <= 0) {
    window->BitBlt(0, 0, width, height, surface, 0, 0, win::SRCCOPY);
    return;
  }
  mfc::CPalette* previous_palette = nullptr;
  if (window->GetDeviceCaps(win::RASTERCAPS) & win::RC_PALETTE) {
    previous_palette = window->SelectPalette(&tile_palette_, false);
    window->RealizePalette();
  }
  mfc::CDC mask, tiled, tile, text;
  mfc::CBitmap mask_bitmap, tiled_bitmap, text_bitmap;
  mask.CreateCompatibleDC(window);
  tiled.CreateCompatibleDC(window);
  tile.CreateCompatibleDC(window);
  text.CreateCompatibleDC(window);
  mask_bitmap.CreateBitmap(width, height, 1, 1, nullptr);
  tiled_bitmap.CreateCompatibleBitmap(window, width, height);
  text_bitmap.CreateCompatibleBitmap(window, width, height);
  mfc::CBitmap* previous_mask = mask.SelectObject(&mask_bitmap);
  mfc::CBitmap* previous_tiled = tiled.SelectObject(&tiled_bitmap);
  mfc::CBitmap* previous_tile = tile.SelectObject(&tile_bitmap_);
  mfc::CBitmap* previous_text = text.SelectObject(&text_bitmap);
  // The mask: white where the surface shows its background.
  win::COLORREF previous_background = surface->SetBkColor(SurfaceBackground());
  mask.BitBlt(0, 0, width, height, surface, 0, 0, win::SRCCOPY);
  surface->SetBkColor(previous_background);
  // Tiles start at the top left and the last ones are cut by the bitmap's edge: a width of 100
  // with tiles of 40 draws at 0, 40 and 80.
  for (int y = 0; y < height; y += tile_height_)
    for (int x = 0; x < width; x += tile_width_)
      tiled.BitBlt(x, y, tile_width_, tile_height_, &tile, 0, 0, win::SRCCOPY);
  // The tile where the mask is white, the surface's lines where it is black.
  tiled.SetTextColor(win::RGB(0, 0, 0));
  // When a one-bit source is copied to a colour context, its white bits take the background colour
  // and its black bits the text colour. ANDing with white keeps the tile, and ANDing with black
  // clears it.
  tiled.SetBkColor(win::RGB(255, 255, 255));
  tiled.BitBlt(0, 0, width, height, &mask, 0, 0, win::SRCAND);
  text.BitBlt(0, 0, width, height, surface, 0, 0, win::SRCCOPY);
  // The two colours are swapped for the lines, so their background is cleared and their drawing
  // stays.
  text.SetTextColor(win::RGB(255, 255, 255));
  text.SetBkColor(win::RGB(0, 0, 0));
  text.BitBlt(0, 0, width, height, &mask, 0, 0, win::SRCAND);
  // Each pixel is now black in at least one of the two pictures, so ORing them joins both without
  // mixing colours.
  tiled.BitBlt(0, 0, width, height, &text, 0, 0, win::SRCPAINT);
  // The window receives only the finished picture, so the steps in between are not seen.
  window->BitBlt(0, 0, width, height, &tiled, 0, 0, win::SRCCOPY);
  // The bitmaps are deselected before the contexts go. This matters most for the tile, a member
  // that the next step has to select again.
  text.SelectObject(previous_text);
  tile.SelectObject(previous_tile);
  tiled.SelectObject(previous_tiled);
  mask.SelectObject(previous_mask);
  if (previous_palette)
    window->SelectPalette(previous_palette, false);
}
