#include "shared/xml/soap_envelope.h"

#include "shared/xml/soap_text.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_objects.h"
#include "shared/xml/xml_escape.h"
#include "shared/xml/xml_node_helper.h"

namespace {

constexpr char kEnvelopeName[] = "SOAP-ENV:Envelope";
constexpr char kHeaderName[] = "SOAP-ENV:Header";
constexpr char kBodyName[] = "SOAP-ENV:Body";

// The template with each "%s" replaced by the next argument.
std::string Format(const std::string& pattern, const std::string (&arguments)[3]) {
  std::string text;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%s") == 0 && next < 3) {
      text += arguments[next++];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace

SOAPEnvelope::SOAPEnvelope(const std::string& text) {
  LoadText(text);
}

SOAPEnvelope::SOAPEnvelope(const std::string& method_name, const std::string& namespace_uri) {
  Create(method_name, namespace_uri);
}

SOAPEnvelope::SOAPEnvelope(const SOAPEnvelope&) = default;
SOAPEnvelope& SOAPEnvelope::operator=(const SOAPEnvelope&) = default;
SOAPEnvelope::~SOAPEnvelope() = default;

std::string SOAPEnvelope::GetTemplate() {
  return std::string("<SOAP-ENV:Envelope") +
         " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"" +
         " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">" +
         "<SOAP-ENV:Body>" + "<m:%s xmlns:m=\"%s\"></m:%s>" + "</SOAP-ENV:Body>" +
         "</SOAP-ENV:Envelope>";
}

bool SOAPEnvelope::StripXMLDeclaration(const std::string& text, std::string& result) {
  if (text.size() <= 2) {
    return false;
  }
  if (text.compare(0, 2, "<?") != 0) {
    result = text;
    return true;
  }
  const size_t end = text.find("?>");
  if (end == std::string::npos) {
    return false;
  }
  result = text.substr(end + 2);
  return !result.empty();
}

bool SOAPEnvelope::LoadText(const std::string& text) {
  valid_ = false;
  std::string body;
  if (!StripXMLDeclaration(text, body) || !document_.LoadXML(win::AnsiToBstr(body))) {
    return false;
  }
  Parse();
  return valid_;
}

bool SOAPEnvelope::Create(const std::string& method_name, const std::string& namespace_uri) {
  valid_ = false;
  // The namespace comes from a received request: escaped, it can only ever be an attribute
  // value.
  const std::string text =
      Format(GetTemplate(), {method_name, EscapeXmlText(namespace_uri), method_name});
  if (!document_.LoadXML(win::AnsiToBstr(text))) {
    return false;
  }
  Parse();
  return valid_;
}

void SOAPEnvelope::Parse() {
  valid_ = false;
  XMLDOMNode envelope = document_.GetFirstChild();
  while (envelope.IsValid() && envelope.GetNodeType() != win::NODE_ELEMENT) {
    envelope = envelope.GetNextSibling();
  }
  if (!envelope.IsValid() || soap_text::Ansi(envelope.GetNodeName()) != kEnvelopeName) {
    return;
  }
  const XMLDOMNamedNodeMap attributes = envelope.GetAttributes();
  if (!attributes.IsValid() || attributes.GetLength() < 1) {
    return;
  }
  valid_ = true;
  for (XMLDOMNode child = envelope.GetFirstChild(); child.IsValid();
       child = child.GetNextSibling()) {
    if (child.GetNodeType() != win::NODE_ELEMENT) {
      continue;
    }
    const std::string name = soap_text::Ansi(child.GetNodeName());
    if (name == kHeaderName) {
      header_ = SOAPHeader(child);
    } else if (name == kBodyName) {
      body_ = SOAPBody(child);
      break;
    }
  }
  if (header_.IsEmpty()) {
    header_ = SOAPHeader(document_.CreateElement(win::AnsiToBstr(kHeaderName)));
  }
}

bool SOAPEnvelope::IsValid() const {
  return valid_ && !body_.GetMethodName(false).empty();
}

void SOAPEnvelope::SetBody(const XMLDOMNode& node) {
  XMLNodeHelper helper(body_.GetNode());
  helper.Assign(node);
  body_ = SOAPBody(helper.GetNode());
}

win::BSTR SOAPEnvelope::GetXML() const {
  if (IsValid() && document_.IsValid()) {
    return document_.GetXml();
  }
  return win::SysAllocString(u"");
}
