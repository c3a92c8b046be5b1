/*
 * Converts between property bags and the SOAP envelopes that carry them. For a request, the
 * constructor makes an envelope named after the bag's "Method", writes the other properties as
 * text elements and then places the header before the body. The outcome of the writing stays in
 * written_, which IsValid combines with the base check. Read goes the other way and adds the
 * method name, the success flag and the reply's children or fault to the bag.
 */
#include "wizard/driver/value_manager_soap_envelope.h"

#include <cstdio>
#include <optional>

#include "platform/com/bstr.h"
#include "platform/com/com_error.h"
#include "shared/request/soap_namespaces.h"
#include "shared/values/value_property_manager.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_node.h"

namespace {

constexpr char kMethod[] = "Method";

std::string MethodOf(const ValuePropertyManager& request) {
  const ValueProperty* method = request.Find(kMethod);
  return method ? method->GetText() : std::string();
}

// The value as the request carries it; nothing for a property without a type.
std::optional<std::string> ValueText(const ValueProperty& property) {
  switch (property.GetType()) {
    case ValueProperty::kInteger:
      return std::to_string(property.GetInteger());
    case ValueProperty::kReal: {
      char text[64];
      // Six decimals, so 0.5 is written as "0.500000".
      std::snprintf(text, sizeof(text), "%f", property.GetReal());
      return std::string(text);
    }
    case ValueProperty::kBoolean:
      return std::string(property.GetBoolean() ? "true" : "false");
    case ValueProperty::kText:
      return property.GetText();
    // No value is different from an empty text: Write stops at the former and writes an empty
    // element for the latter.
    default:
      return std::nullopt;
  }
}

std::optional<std::string> TextOf(win::BSTR text) {
  // Takes ownership of the string a node getter returned, so that it is freed on each way out,
  // also when the conversion gives nothing.
  const win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get());
}

}  // namespace

ValueManagerSOAPEnvelope::ValueManagerSOAPEnvelope(const std::string& text) : SOAPEnvelope(text) {}

ValueManagerSOAPEnvelope::ValueManagerSOAPEnvelope(const SOAPEnvelope& envelope)
    : SOAPEnvelope(envelope) {}

ValueManagerSOAPEnvelope::ValueManagerSOAPEnvelope(const ValuePropertyManager& request)
    : SOAPEnvelope(MethodOf(request), kKYVEngineNamespace) {
  // A failure is kept here because a constructor has no result; callers learn of it through
  // IsValid.
  written_ = Write(request);
  PlaceHeader(*this);
}

void ValueManagerSOAPEnvelope::PlaceHeader(SOAPEnvelope& envelope) {
  if (!envelope.IsValid())
    return;
  const XMLDOMNode& header = envelope.GetHeader().GetNode();
  const XMLDOMNode& body = envelope.GetBody().GetNode();
  try {
    // A header without a parent is not yet in the tree. Testing this makes a second call harmless,
    // as the header then has a parent.
    if (header.IsValid() && !header.GetParentNode().IsValid() && body.IsValid())
      body.GetParentNode().InsertBefore(header, body);
  } catch (const win::_com_error&) {
    // Without its header the request is still one the engine reads.
  }
}

bool ValueManagerSOAPEnvelope::IsValid() const {
  return written_ && SOAPEnvelope::IsValid();
}

bool ValueManagerSOAPEnvelope::Write(const ValuePropertyManager& request) {
  ValuePropertyManager properties(request);
  try {
    XMLArchive archive(GetBody().GetMethodElement(), false, false);
    // Lets a repeated name add another element: two properties "Item" with "a" and "b" give two
    // Item elements, not one holding "b".
    archive.SetReplaceSameNamed(false);
    for (ValuePropertyManager::Iterator it = properties.GetIterator(); it.IsValid(); it.Next()) {
      const ValueProperty& property = it.Current();
      if (property.GetName() == kMethod)
        continue;
      const std::optional<std::string> text = ValueText(property);
      if (!text)
        return false;
      archive.WriteValue(*text, property.GetName());
    }
  } catch (const XMLArchiveException&) {
    return false;
  } catch (const win::_com_error&) {
    return false;
  }
  return true;
}

bool ValueManagerSOAPEnvelope::Read(ValuePropertyManager& reply) {
  SOAPBody& body = GetBody();
  reply.Add(ValueProperty(kMethod, body.GetMethodName(false), true, true));
  const bool fault = body.HasFault();
  reply.Add(ValueProperty("Success", !fault, true, true));
  if (fault) {
    reply.Add(ValueProperty("faultcode", body.GetFault().GetFaultCode(), true, true));
    reply.Add(ValueProperty("faultstring", body.GetFault().GetFaultString(), true, true));
    // A fault is still a reply that was read, so the result is true and "Success" alone tells that
    // the call failed.
    return true;
  }
  try {
    for (XMLDOMNode child = body.GetMethodElement().GetFirstChild(); child.IsValid();
         child = child.GetNextSibling()) {
      // Skips nodes such as comments and the white space between elements, which carry no
      // property.
      if (child.GetNodeType() != win::NODE_ELEMENT)
        continue;
      const std::optional<std::string> name = TextOf(child.GetNodeName());
      const std::optional<std::string> text = TextOf(child.GetText());
      if (!name || !text)
        return false;
      reply.Add(ValueProperty(*name, *text, true, true));
    }
  } catch (const win::_com_error&) {
    return false;
  }
  return true;
}
