// The wrappers of elements and attributes.
#ifndef SHARED_XML_XML_DOM_ELEMENT_H_
#define SHARED_XML_XML_DOM_ELEMENT_H_

#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_dom_wrapper.h"

class XMLDOMAttribute : public XMLDOMWrapper<win::IXMLDOMAttribute, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
  XMLDOMAttribute& operator=(win::IXMLDOMAttribute* pointer);

  win::BSTR GetName() const;
  win::VARIANT GetValue() const;
  void SetValue(win::VARIANT value) const;
};

class XMLDOMElement : public XMLDOMWrapper<win::IXMLDOMElement, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
  XMLDOMElement& operator=(win::IXMLDOMElement* pointer);

  win::BSTR GetTagName() const;
  win::VARIANT GetAttribute(win::BSTR name) const;
  void SetAttribute(win::BSTR name, win::VARIANT value) const;
  void RemoveAttribute(win::BSTR name) const;
  XMLDOMAttribute GetAttributeNode(win::BSTR name) const;
  XMLDOMAttribute SetAttributeNode(const XMLDOMAttribute& attribute) const;
  XMLDOMAttribute RemoveAttributeNode(const XMLDOMAttribute& attribute) const;
  XMLDOMNodeList GetElementsByTagName(win::BSTR tag_name) const;
  void Normalize() const;
};

#endif  // SHARED_XML_XML_DOM_ELEMENT_H_
