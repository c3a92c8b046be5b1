/*
 * Parses a SOAP reply and collects the names of the items that are marked not selected but have a
 * subtree. Only the direct children of the method element are examined, not the items inside a
 * subtree.
 */
#include "wizard/ui/pages/partly_selected_items.h"

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_dom_node.h"

namespace {

std::string ChildText(const XMLDOMNode& item, const char* name) {
  // The wrapper frees the path.
  const XMLDOMNode child = item.SelectSingleNode(win::AnsiToBstr(name));
  // A missing child reads as empty text, so an item without a "Name" or "Selected" element is
  // skipped below.
  if (!child.IsValid())
    return std::string();
  const win::UniqueBstr text(child.GetText());
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

}  // namespace

std::vector<std::string> PartlySelectedItems(const std::string& reply) {
  std::vector<std::string> names;
  try {
    SOAPEnvelope envelope(reply);
    if (!envelope.IsValid() || envelope.GetBody().HasFault())
      return names;
    for (XMLDOMNode item = envelope.GetBody().GetMethodElement().GetFirstChild(); item.IsValid();
         item = item.GetNextSibling()) {
      const std::string name = ChildText(item, "Name");
      // The text must be exactly "false"; "0" or "False" would not match.
      if (!name.empty() && ChildText(item, "Selected") == "false" &&
          item.SelectSingleNode(win::AnsiToBstr("SubTree")).IsValid())
        names.push_back(name);
    }
  } catch (const win::_com_error&) {
    // An error halfway through discards the names found so far, so a caller never gets a partial
    // list.
    names.clear();
  }
  return names;
}
