// Reading the nodes of the options file: names, texts and attributes as ANSI text, child elements
// by tag name without regard to case, and the leading number of a value text.
#ifndef SERVERS_OPTIONS_OPTION_NODES_H_
#define SERVERS_OPTIONS_OPTION_NODES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"

class XMLDOMNode;

namespace option_nodes {

// Empty for a node that is no element or whose name cannot be held in the code page.
std::string ElementName(const XMLDOMNode& node);
// The node's text; none when it cannot be held in the code page.
std::optional<std::string> Text(const XMLDOMNode& node);
// The first child element whose tag name equals `tag` without regard to case.
bool FindChildElement(const XMLDOMNode& parent, std::string_view tag, XMLDOMNode* child);
// The value of the attribute `name`; none when the element has no such attribute.
std::optional<std::string> Attribute(const XMLDOMNode& element, const char* name);
// The value of the element's first attribute; none when it has none.
std::optional<std::string> FirstAttribute(const XMLDOMNode& element);
// The leading decimal number of a text (optional blanks and sign), 0 when there is none; kept
// within 32 bits.
std::int32_t LeadingNumber(std::string_view text);
// A new BSTR of an ANSI text.
win::BSTR ToBstr(std::string_view text);

}  // namespace option_nodes

#endif  // SERVERS_OPTIONS_OPTION_NODES_H_
