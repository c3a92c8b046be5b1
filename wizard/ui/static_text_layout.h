// How the wizard's text controls lay out a text themselves: where a line breaks, and how a path
// that does not fit on its line is shortened with "...". Widths are measured in the font
// selected into the DC.
#ifndef WIZARD_UI_STATIC_TEXT_LAYOUT_H_
#define WIZARD_UI_STATIC_TEXT_LAYOUT_H_

#include <string>

namespace mfc {
class CDC;
}

// How many characters of `text` go on a line `width` pixels wide: up to the first line break
// when that fits, else before the last blank (or backslash) of the widest prefix narrower than
// the line, else that prefix itself; at least 1, and 0 when the text is empty or starts with a
// line break.
int BreakPosition(mfc::CDC* dc, const std::string& text, int width, bool break_at_backslash);

// Drops the blanks (not line breaks) that start the rest of a text after a broken line, then
// one line break (CR LF, LF or CR).
void DropLineStart(std::string* text);

// A path shown alone on the first and only visible line: cut in the middle (before its last
// backslash) or at its end until it fits, with "..." where it was cut. Texts without a
// backslash are returned unchanged.
std::string ShortenFirstLine(mfc::CDC* dc, std::string text, int width);
// A path continued on a later, last visible line: cut at its front (or end) until it fits, with
// "..." where it was cut.
std::string ShortenLaterLine(mfc::CDC* dc, std::string text, int width);

#endif  // WIZARD_UI_STATIC_TEXT_LAYOUT_H_
