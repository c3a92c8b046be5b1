// The text of a rich-text (RTF) document as the rich edit control shows it: control words and
// the destinations that hold no text (font and colour tables, style sheets, document
// information, "\*" groups, pictures) are dropped; \par and \line end a paragraph (CR LF), \tab
// is a tab, \'hh a byte of the code page, \\ \{ \} the characters themselves, \uN its fallback
// character. Any bytes are read without fault; unbalanced groups end where the bytes end.
#ifndef PLATFORM_UI_RTF_TEXT_H_
#define PLATFORM_UI_RTF_TEXT_H_

#include <string>
#include <string_view>

namespace ui {

std::string RtfToText(std::string_view rtf);

}  // namespace ui

#endif  // PLATFORM_UI_RTF_TEXT_H_
