// Reading XML text into a document over libxml2. Nothing outside the text is ever read: no
// network, no external entities, no external DTD; internal entities expand within a budget.
#ifndef PLATFORM_XML_DOM_PARSER_H_
#define PLATFORM_XML_DOM_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace win::dom {

class Document;

// Why the last text was refused; error_code is 0 when it was accepted.
struct ParseError {
  std::int32_t error_code = 0;
  std::string reason;
  std::string source_text;
  std::int32_t line = 0;
  std::int32_t line_position = 0;
  std::int32_t file_position = 0;
  std::string url;
};

// The HRESULT-shaped code every refused text reports.
inline constexpr std::int32_t kParseErrorCode = static_cast<std::int32_t>(0xC00CE500);

enum class TextOrigin {
  // UTF-8 from a Unicode string: a declared encoding is ignored.
  kUnicode,
  // Bytes of a file: a byte-order mark or the declared encoding says how to read them.
  kEncodedBytes,
};

// Replaces the document's children by the parsed text (white-space-only text dropped unless the
// document preserves white space). On refusal the document is left empty and `error` says why.
bool Parse(Document& document, std::string_view text, TextOrigin origin, ParseError& error);

// The encoding named by a declaration at the start of `text`, or empty.
std::string DeclaredEncoding(std::string_view text);

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_PARSER_H_
