// The line of text that an empty list or tree window shows in place of its items.
#ifndef CONTROLS_WINDOW_EMPTY_TEXT_H_
#define CONTROLS_WINDOW_EMPTY_TEXT_H_

#include <string>

#include "platform/win/types.h"

namespace mfc {
class CDC;
class CWnd;
}  // namespace mfc

// The rectangle of `text` drawn from (left, top), one pixel taller than the text.
void MeasureEmptyText(mfc::CDC* dc, const std::string& text, int left, int top, win::RECT* rect);

// Draws `text` single-line in the default GUI font and the window text colour on a transparent
// background. An all-zero `rect` is measured first: it starts half an average character width
// (minus `scroll_x`) from the left and that far below `top`, and is made one pixel taller than
// the text. With `underline`, a cosmetic alternate-dot line runs along the row above its bottom.
void DrawEmptyText(mfc::CDC* dc,
                   const std::string& text,
                   win::RECT* rect,
                   int scroll_x,
                   int top,
                   bool underline);

// Invalidates where the text was drawn (the whole window while it is still unmeasured).
void InvalidateEmptyText(mfc::CWnd* window, const win::RECT& rect);

#endif  // CONTROLS_WINDOW_EMPTY_TEXT_H_
