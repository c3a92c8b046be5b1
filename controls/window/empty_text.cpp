/*
 * Draws one line of placeholder text and remembers, through the caller's rectangle, where it went.
 * A DrawEmptyText call with an all-zero rectangle has it measured; later draws and
 * InvalidateEmptyText reuse the result. A caller must zero the rectangle again when the text, the
 * scroll offset or the top changes.
 */
#include "controls/window/empty_text.h"

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"
#include "platform/win/display.h"

void MeasureEmptyText(mfc::CDC* dc, const std::string& text, int left, int top, win::RECT* rect) {
  // Measuring has to use the font that the drawing uses, or the sizes would not match.
  win::HGDIOBJ old_font = dc->SelectStockObject(win::DEFAULT_GUI_FONT);
  *rect = win::RECT{left, top, 0x7FFF, 0x7FFF};
  dc->DrawText(text, rect, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  rect->bottom += 1;
  dc->SelectObject(old_font);
}

void DrawEmptyText(mfc::CDC* dc,
                   const std::string& text,
                   win::RECT* rect,
                   int scroll_x,
                   int top,
                   bool underline) {
  win::HGDIOBJ old_font = dc->SelectStockObject(win::DEFAULT_GUI_FONT);
  win::COLORREF old_color = dc->SetTextColor(win::GetSysColor(win::COLOR_WINDOWTEXT));
  int old_mode = dc->SetBkMode(win::TRANSPARENT);
  if (!rect->left && !rect->top && !rect->right && !rect->bottom) {
    win::TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    // With an average width of 6, scroll_x 10 and top 20, the text starts at -7, 23.
    int half = metrics.tmAveCharWidth / 2;
    MeasureEmptyText(dc, text, half - scroll_x, top + half, rect);
  }
  dc->DrawText(text, rect, win::DT_SINGLELINE | win::DT_NOPREFIX);
  if (underline) {
    win::LOGBRUSH brush{win::BS_SOLID, win::GetSysColor(win::COLOR_WINDOWTEXT), 0};
    mfc::CPen pen;
    // Falls back to a dotted pen when the alternate-dot one cannot be made.
    if (!pen.CreatePen(win::PS_COSMETIC | win::PS_ALTERNATE, 1, &brush))
      pen.CreatePen(win::PS_DOT, 1, win::GetSysColor(win::COLOR_WINDOWTEXT));
    win::HGDIOBJ old_pen = dc->SelectObject(&pen);
    // This is the extra row that MeasureEmptyText added below the text.
    dc->MoveTo(rect->left, rect->bottom - 1);
    dc->LineTo(rect->right, rect->bottom - 1);
    dc->SelectObject(old_pen);
  }
  dc->SetBkMode(old_mode);
  dc->SetTextColor(old_color);
  dc->SelectObject(old_font);
}

void InvalidateEmptyText(mfc::CWnd* window, const win::RECT& rect) {
  if (!rect.left && !rect.top && !rect.right && !rect.bottom)
    window->Invalidate();
  else
    window->InvalidateRect(&rect);
}
