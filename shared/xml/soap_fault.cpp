#include "shared/xml/soap_fault.h"

#include "platform/com/bstr.h"
#include "shared/xml/soap_text.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_node_helper.h"

SOAPFault::SOAPFault() = default;

SOAPFault::SOAPFault(const XMLDOMNode& fault_element) {
  Read(fault_element);
}

SOAPFault::SOAPFault(const std::string& fault_string,
                     const std::string& fault_code,
                     const std::string& fault_actor,
                     const XMLDOMNode& detail)
    : fault_string_(fault_string),
      fault_code_(fault_code),
      fault_actor_(fault_actor),
      detail_(detail) {}

SOAPFault::SOAPFault(const SOAPFault&) = default;
SOAPFault& SOAPFault::operator=(const SOAPFault&) = default;
SOAPFault::~SOAPFault() = default;

bool SOAPFault::Write(const XMLDOMNode& parent) const {
  if (!IsSet()) {
    return false;
  }
  const XMLDOMDocument document = parent.GetOwnerDocument();
  const XMLDOMElement fault = document.CreateElement(win::AnsiToBstr("SOAP-ENV:Fault"));
  parent.AppendChild(fault);
  WriteChild(fault, "faultstring", fault_string_);
  WriteChild(fault, "faultcode", fault_code_);
  WriteChild(fault, "faultactor", fault_actor_);
  if (detail_.IsValid() && !win::UniqueBstr(detail_.GetXml()).View().empty()) {
    const XMLDOMElement detail = document.CreateElement(win::AnsiToBstr("detail"));
    fault.AppendChild(detail);
    XMLNodeHelper(detail).FillFrom(detail_);
  }
  return true;
}

void SOAPFault::WriteChild(const XMLDOMNode& fault_element,
                           const char* name,
                           const std::string& text) const {
  if (text.empty()) {
    return;
  }
  const XMLDOMElement child = fault_element.GetOwnerDocument().CreateElement(win::AnsiToBstr(name));
  child.SetText(win::AnsiToBstr(text));
  fault_element.AppendChild(child);
}

void SOAPFault::Read(const XMLDOMNode& fault_element) {
  for (XMLDOMNode child = fault_element.GetFirstChild(); child.IsValid();
       child = child.GetNextSibling()) {
    if (child.GetNodeType() != win::NODE_ELEMENT) {
      continue;
    }
    const std::string name = soap_text::Ansi(child.GetNodeName());
    if (name == "faultstring") {
      ReadChildText(child, fault_string_);
    } else if (name == "faultcode") {
      ReadChildText(child, fault_code_);
    } else if (name == "faultactor") {
      ReadChildText(child, fault_actor_);
    } else if (name == "detail") {
      detail_ = child;
    }
  }
}

void SOAPFault::ReadChildText(const XMLDOMNode& child, std::string& text) {
  std::string read = soap_text::Ansi(child.GetText());
  if (!read.empty()) {
    text = std::move(read);
  }
}
