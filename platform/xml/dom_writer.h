// Writing nodes as XML text: no declaration, qualified names as held, attributes in double
// quotation marks, empty elements as "<a/>"; a namespace that a node carries but no attribute
// in scope declares gets its declaration written.
#ifndef PLATFORM_XML_DOM_WRITER_H_
#define PLATFORM_XML_DOM_WRITER_H_

#include <optional>
#include <string>
#include <string_view>

namespace win::dom {

class Node;

// The `xml` text of a node, in UTF-8.
std::string WriteXml(const Node& node);

// A whole document as a file: a declaration naming `encoding` (UTF-8 when empty), then the
// document in that encoding. Nothing when the encoding is not one we write, or a name cannot be
// written in it (characters of texts that cannot be are written as character references).
std::optional<std::string> WriteDocumentFile(const Node& document, std::string_view encoding);

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_WRITER_H_
