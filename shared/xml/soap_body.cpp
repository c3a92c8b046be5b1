#include "shared/xml/soap_body.h"

#include "platform/com/bstr.h"
#include "shared/xml/soap_text.h"
#include "shared/xml/xml_dom_element.h"

namespace {

constexpr char kFaultName[] = "SOAP-ENV:Fault";

}  // namespace

SOAPBody::SOAPBody() = default;

SOAPBody::SOAPBody(const XMLDOMNode& node) : SOAPNode(node) {
  ReadChildren();
}

SOAPBody::SOAPBody(const SOAPBody&) = default;
SOAPBody& SOAPBody::operator=(const SOAPBody&) = default;
SOAPBody::~SOAPBody() = default;

void SOAPBody::ReadChildren() {
  if (!node_.IsValid()) {
    return;
  }
  for (XMLDOMNode child = node_.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
    if (child.GetNodeType() != win::NODE_ELEMENT) {
      continue;
    }
    const std::string name = soap_text::Ansi(child.GetNodeName());
    if (name == kFaultName) {
      fault_ = SOAPFault(child);
      continue;
    }
    if (method_name_.empty()) {
      const size_t colon = name.find(':');
      if (colon != std::string::npos && colon > 0) {
        method_name_ = name.substr(colon + 1);
      }
    }
  }
}

std::string SOAPBody::QualifyName(const std::string& name) const {
  if (name.find(':') != std::string::npos || GetMethodNamespace().empty()) {
    return name;
  }
  return "m:" + name;
}

std::string SOAPBody::GetMethodName(bool qualified) const {
  return qualified ? QualifyName(method_name_) : method_name_;
}

XMLDOMNode SOAPBody::GetMethodElement() const {
  if (!node_.IsValid() || method_name_.empty()) {
    return XMLDOMNode();
  }
  const std::string qualified = "m:" + method_name_;
  for (XMLDOMNode child = node_.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
    if (child.GetNodeType() != win::NODE_ELEMENT) {
      continue;
    }
    const std::string name = soap_text::Ansi(child.GetNodeName());
    if (name == qualified || name == method_name_) {
      return child;
    }
  }
  return XMLDOMNode();
}

std::string SOAPBody::GetMethodNamespace() const {
  const XMLDOMNode method = GetMethodElement();
  if (!method.IsValid()) {
    return std::string();
  }
  win::ComPtr<win::IUnknown> unknown;
  unknown.Attach(method.GetUnknown());
  const XMLDOMElement element(unknown.Get());
  if (!element.IsValid()) {
    return std::string();
  }
  win::VARIANT value = element.GetAttribute(win::AnsiToBstr("xmlns:m"));
  std::string text;
  if (value.vt == win::VT_BSTR) {
    text = win::BstrToAnsi(value.bstrVal).value_or(std::string());
  }
  win::VariantClear(&value);
  return text;
}

void SOAPBody::SetFault(const SOAPFault& fault) {
  if (!fault_.IsSet() && !fault.IsSet()) {
    return;
  }
  fault_ = fault;
  if (fault_.IsSet()) {
    fault_.Write(node_);
    return;
  }
  for (XMLDOMNode child = node_.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
    if (child.GetNodeType() == win::NODE_ELEMENT &&
        soap_text::Ansi(child.GetNodeName()) == kFaultName) {
      node_.RemoveChild(child);
      return;
    }
  }
}
