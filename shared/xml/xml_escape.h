// Text that goes between the tags, or inside a quoted attribute, of a hand-built XML message:
// the characters that would end or open markup become entity references, so user text can
// neither break the message nor add elements to it.
#ifndef SHARED_XML_XML_ESCAPE_H_
#define SHARED_XML_XML_ESCAPE_H_

#include <string>
#include <string_view>

// "&", "<", ">" and the double quotation mark as "&amp;", "&lt;", "&gt;" and "&quot;".
std::string EscapeXmlText(std::string_view text);

#endif  // SHARED_XML_XML_ESCAPE_H_
