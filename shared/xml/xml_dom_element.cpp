#include "shared/xml/xml_dom_element.h"

#include "shared/xml/xml_dom_call.h"
#include "shared/xml/xml_dom_objects.h"

using xml_dom_call::CopyResult;
using xml_dom_call::Wrap;

XMLDOMAttribute& XMLDOMAttribute::operator=(win::IXMLDOMAttribute* pointer) {
  return *this = XMLDOMAttribute(pointer);
}

win::BSTR XMLDOMAttribute::GetName() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_name(&result), Checked());
  return result;
}

win::VARIANT XMLDOMAttribute::GetValue() const {
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall(Checked()->get_value(&result), Checked());
  return CopyResult(result);
}

void XMLDOMAttribute::SetValue(win::VARIANT value) const {
  CheckDOMCall(Checked()->put_value(value), Checked());
}

XMLDOMElement& XMLDOMElement::operator=(win::IXMLDOMElement* pointer) {
  return *this = XMLDOMElement(pointer);
}

win::BSTR XMLDOMElement::GetTagName() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_tagName(&result), Checked());
  return result;
}

win::VARIANT XMLDOMElement::GetAttribute(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall(Checked()->getAttribute(owned.Get(), &result), Checked());
  return CopyResult(result);
}

void XMLDOMElement::SetAttribute(win::BSTR name, win::VARIANT value) const {
  const win::UniqueBstr owned(name);
  CheckDOMCall(Checked()->setAttribute(owned.Get(), value), Checked());
}

void XMLDOMElement::RemoveAttribute(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  CheckDOMCall(Checked()->removeAttribute(owned.Get()), Checked());
}

XMLDOMAttribute XMLDOMElement::GetAttributeNode(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::IXMLDOMAttribute* result = nullptr;
  CheckDOMCall(Checked()->getAttributeNode(owned.Get(), &result), Checked());
  return Wrap<XMLDOMAttribute>(result);
}

XMLDOMAttribute XMLDOMElement::SetAttributeNode(const XMLDOMAttribute& attribute) const {
  win::ComPtr<win::IXMLDOMAttribute> pointer;
  pointer.Attach(attribute.GetInterface());
  win::IXMLDOMAttribute* result = nullptr;
  CheckDOMCall(Checked()->setAttributeNode(pointer.Get(), &result), Checked());
  return Wrap<XMLDOMAttribute>(result);
}

XMLDOMAttribute XMLDOMElement::RemoveAttributeNode(const XMLDOMAttribute& attribute) const {
  win::ComPtr<win::IXMLDOMAttribute> pointer;
  pointer.Attach(attribute.GetInterface());
  win::IXMLDOMAttribute* result = nullptr;
  CheckDOMCall(Checked()->removeAttributeNode(pointer.Get(), &result), Checked());
  return Wrap<XMLDOMAttribute>(result);
}

XMLDOMNodeList XMLDOMElement::GetElementsByTagName(win::BSTR tag_name) const {
  const win::UniqueBstr owned(tag_name);
  win::IXMLDOMNodeList* result = nullptr;
  CheckDOMCall(Checked()->getElementsByTagName(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNodeList>(result);
}

void XMLDOMElement::Normalize() const {
  CheckDOMCall(Checked()->normalize(), Checked());
}
