/*
 * Builds SOAP request texts for the list and tree controls and extracts the number from a count
 * reply. Each public builder only chooses the method name, the parameter order and the line
 * layout; Request assembles the envelope and escapes the values. ReadCount goes the opposite way,
 * parsing a reply and turning the failures it checks for into 0. No state is kept between calls.
 */
#include "wizard/ui/talvora_control_requests.h"

#include <initializer_list>
#include <utility>

#include "platform/com/bstr.h"
#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_escape.h"
#include "shared/xml/xml_text_forms.h"

namespace talvora_requests {
namespace {

using Element = std::pair<const char*, std::string>;

const char* Flag(bool on) {
  return on ? "true" : "false";
}

// Tests one bit of the flag byte, so bits a request does not ask about are silently ignored.
const char* Flag(std::uint8_t flags, std::uint8_t bit) {
  return Flag((flags & bit) != 0);
}

// The request envelope of `method`: one parameter element per line when `lines`, else the
// parameters run on without line ends.
std::string Request(const char* method, std::initializer_list<Element> elements, bool lines) {
  // Only the values are escaped below. The method and element names go in as they are, so they
  // must be valid XML names, as the literals passed by the builders are.
  std::string text =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
      "\t<SOAP-ENV:Body>\r\n\t\t<m:";
  text += method;
  text += " xmlns:m=\"";
  text += kTalvoraControlsNamespace;
  text += "\">\r\n";
  for (const auto& [name, value] : elements) {
    text += "\t\t\t<";
    text += name;
    text += '>';
    text += EscapeXmlText(value);
    text += "</";
    text += name;
    text += '>';
    // This affects the parameters alone; the envelope's own line ends are always written. Without
    // it, the closing method tag follows the last parameter on the same line.
    if (lines)
      text += "\r\n";
  }
  text += "\t\t</m:";
  text += method;
  text += ">\r\n\t</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>";
  return text;
}

}  // namespace

std::string ShowListItems(const std::string& element_name,
                          const std::string& element_value,
                          bool hide) {
  return Request(
      "ShowListItems",
      {{"ElementName", element_name}, {"ElementValue", element_value}, {"Hide", Flag(hide)}}, true);
}

std::string SelectList(const std::string& item_name, bool select, bool hilite) {
  return Request("SelectList",
                 {{"ItemName", item_name}, {"Select", Flag(select)}, {"Hilite", Flag(hilite)}},
                 true);
}

std::string CountList(std::uint8_t flags, const std::string& item_name) {
  // Flags of 0x02 send HilitedOnly as "true" and SelectedOnly as "false"; the four other bits have
  // no element in a list request.
  return Request("CountList",
                 {{"ItemName", item_name},
                  {"HilitedOnly", Flag(flags, kHilitedOnly)},
                  {"SelectedOnly", Flag(flags, kSelectedOnly)}},
                 false);
}

std::string ClearList(const std::string& item_name) {
  return Request("ClearList", {{"ItemName", item_name}}, false);
}

std::string ShowTreeItems(const std::string& element_name,
                          const std::string& element_value,
                          bool hide) {
  return Request(
      "ShowTreeItems",
      {{"ElementName", element_name}, {"ElementValue", element_value}, {"Hide", Flag(hide)}}, true);
}

std::string SelectTree(const std::string& path, bool select, bool hilite) {
  return Request("SelectTree", {{"Path", path}, {"Select", Flag(select)}, {"Hilite", Flag(hilite)}},
                 true);
}

std::string CountTree(std::uint8_t flags, const std::string& parent_path) {
  // All six flags are sent, set or not. For 0x81, SelectedOnly and Recurse are "true" and the
  // other four "false".
  return Request("CountTree",
                 {{"ParentPath", parent_path},
                  {"ParentDataOnly", Flag(flags, kParentDataOnly)},
                  {"HilitedOnly", Flag(flags, kHilitedOnly)},
                  {"SelectedOnly", Flag(flags, kSelectedOnly)},
                  {"BranchesOnly", Flag(flags, kBranchesOnly)},
                  {"LeavesOnly", Flag(flags, kLeavesOnly)},
                  {"Recurse", Flag(flags, kRecurse)}},
                 false);
}

std::string ClearTree(const std::string& parent_path, bool delete_parent) {
  return Request("ClearTree", {{"ParentPath", parent_path}, {"DeleteParent", Flag(delete_parent)}},
                 false);
}

int ReadCount(const std::string& reply) {
  try {
    SOAPEnvelope envelope(reply);
    // The order matters: the body is examined only once the envelope is known to be valid.
    if (!envelope.IsValid() || envelope.GetBody().HasFault())
      return 0;
    // The wrapper frees the path.
    const XMLDOMNode count =
        envelope.GetBody().GetMethodElement().SelectSingleNode(win::AnsiToBstr("Count"));
    if (!count.IsValid())
      return 0;
    // GetText hands over a BSTR that the wrapper must free. A text that cannot be converted is
    // read as an empty string.
    const win::UniqueBstr text(count.GetText());
    return xml_text_forms::ReadDecimal32(win::BstrToAnsi(text.Get()).value_or(std::string()));
  } catch (const win::_com_error&) {
    return 0;
  }
}

}  // namespace talvora_requests
