/*
 * Paints the page background behind the wizard's windows and lends out the brush and palette used
 * for it. EraseBackground works in the coordinates of the window being erased: it maps the main
 * window's client area there, gives the parts outside it the dialog colour, then fills the page
 * and draws the separator. The brush and palette belong to the one instance, so callers must not
 * delete the pointers they get.
 */
#include "wizard/ui/grell_erase.h"

#include <algorithm>

#include "platform/mfc/exception.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"
#include "shared/time/system_information.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kBackgroundColour = 8202;
constexpr win::UINT kSeparatorColour = 8209;
constexpr win::UINT kPaletteBitmap = 8101;
constexpr win::UINT kTransparentColour = 2600;
constexpr int kSeparatorOffset = 44;
constexpr int kSeparatorWidth = 2;

}  // namespace

GrellErase& GrellErase::Instance() {
  static GrellErase instance;
  return instance;
}

GrellErase::GrellErase() = default;
GrellErase::~GrellErase() = default;

mfc::CBrush* GrellErase::GetBackgroundBrush() {
  if (!background_brush_)
    background_brush_ = std::make_unique<mfc::CBrush>(LoadColorResource(kBackgroundColour));
  return background_brush_.get();
}

win::COLORREF GrellErase::GetBackgroundColour() {
  return LoadColorResource(kBackgroundColour);
}

mfc::CPalette* GrellErase::GetPalette() {
  if (!palette_) {
    palette_ = Bitmap::CreatePaletteFromResource(kPaletteBitmap);
    // palette_ stays null after a failed load, so the next call tries the resource again.
    if (!palette_)
      mfc::AfxThrowResourceException();
  }
  return palette_.get();
}

bool GrellErase::EraseBackground(mfc::CDC* dc, mfc::CWnd* window) {
  SystemInformation& system = SystemInformation::Instance();
  mfc::CPalette* previous_palette = nullptr;
  // Above 8 bits a pixel, colours are shown directly and no palette has to be selected.
  bool realise = system.IsPaletteDisplay() && system.GetColorDepth() <= 8;
  if (realise) {
    previous_palette = dc->SelectPalette(GetPalette(), false);
    dc->RealizePalette();
  }
  win::RECT whole{};
  window->GetClientRect(&whole);
  win::RECT page = whole;
  if (mfc::CWnd* sheet = mfc::AfxGetMainWnd(); sheet && sheet->m_hWnd) {
    sheet->GetClientRect(&page);
    win::MapWindowPoints(sheet->m_hWnd, window->m_hWnd, reinterpret_cast<win::POINT*>(&page), 2);
  }
  page = win::RECT{std::max(page.left, whole.left), std::max(page.top, whole.top),
                   std::min(page.right, whole.right), std::min(page.bottom, whole.bottom)};
  win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  // The top and bottom strips take the full width, the sides only the height between them: for a
  // window of 600 by 400 and a page of {10, 20, 590, 380}, the left strip is {0, 20, 10, 380}.
  // Where the page reaches the window's edge, the strip is empty and is skipped below.
  const win::RECT outside[] = {{whole.left, whole.top, whole.right, page.top},
                               {whole.left, page.bottom, whole.right, whole.bottom},
                               {whole.left, page.top, page.left, page.bottom},
                               {page.right, page.top, whole.right, page.bottom}};
  for (const win::RECT& part : outside)
    if (part.right > part.left && part.bottom > part.top)
      dc->FillSolidRect(part, face);
  win::FillRect(dc->GetSafeHdc(), &page, *GetBackgroundBrush());
  mfc::CPen separator;
  separator.CreatePen(win::PS_SOLID, kSeparatorWidth, LoadColorResource(kSeparatorColour));
  win::HGDIOBJ previous_pen = dc->SelectObject(&separator);
  dc->MoveTo(page.left, page.top + kSeparatorOffset);
  dc->LineTo(page.right, page.top + kSeparatorOffset);
  // The pen must leave the device context before separator is destroyed at the end of the
  // function.
  dc->SelectObject(previous_pen);
  if (realise)
    dc->SelectPalette(previous_palette, false);
  return true;
}

win::COLORREF GetTransparentColor() {
  return LoadColorResource(kTransparentColour);
}
