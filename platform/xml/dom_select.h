// The location paths selectNodes and selectSingleNode accept: steps of names, "*", ".", "..",
// "@name", "@*" and "text()", joined by "/" or "//", absolute or relative. Names match the
// qualified name exactly.
#ifndef PLATFORM_XML_DOM_SELECT_H_
#define PLATFORM_XML_DOM_SELECT_H_

#include <optional>
#include <string_view>
#include <vector>

namespace win::dom {

class Node;

// The matching nodes in document order; nothing when the path is not one we read.
std::optional<std::vector<Node*>> SelectNodes(Node* context, std::string_view path);

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_SELECT_H_
