#include "servers/options/option_nodes.h"

#include <limits>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_objects.h"

namespace option_nodes {

namespace {

std::optional<std::string> TakeAnsi(win::BSTR text) {
  const win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get());
}

}  // namespace

std::string ElementName(const XMLDOMNode& node) {
  if (!node.IsValid() || node.GetNodeType() != win::NODE_ELEMENT)
    return std::string();
  return TakeAnsi(node.GetNodeName()).value_or(std::string());
}

std::optional<std::string> Text(const XMLDOMNode& node) {
  return TakeAnsi(node.GetText());
}

bool FindChildElement(const XMLDOMNode& parent, std::string_view tag, XMLDOMNode* child) {
  if (parent.GetNodeType() != win::NODE_ELEMENT)
    return false;
  for (XMLDOMNode node = parent.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    const std::string name = ElementName(node);
    if (!name.empty() && StringUtility::CompareNoCase(name, tag) == 0) {
      *child = node;
      return true;
    }
  }
  return false;
}

std::optional<std::string> Attribute(const XMLDOMNode& element, const char* name) {
  if (element.GetNodeType() != win::NODE_ELEMENT)
    return std::nullopt;
  const XMLDOMNamedNodeMap attributes = element.GetAttributes();
  if (!attributes.IsValid())
    return std::nullopt;
  const XMLDOMNode attribute = attributes.GetNamedItem(ToBstr(name));
  if (!attribute.IsValid())
    return std::nullopt;
  return Text(attribute);
}

std::optional<std::string> FirstAttribute(const XMLDOMNode& element) {
  if (element.GetNodeType() != win::NODE_ELEMENT)
    return std::nullopt;
  const XMLDOMNamedNodeMap attributes = element.GetAttributes();
  if (!attributes.IsValid() || attributes.GetLength() == 0)
    return std::nullopt;
  return Text(attributes.GetItem(0));
}

std::int32_t LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+'))
    negative = text[at++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > kLimit)
      value = kLimit;
  }
  if (negative)
    value = -value;
  if (value > std::numeric_limits<std::int32_t>::max())
    value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

win::BSTR ToBstr(std::string_view text) {
  return win::AnsiToBstr(text);
}

}  // namespace option_nodes
