// The wrappers of the DOM interfaces that are no nodes: attribute maps, node lists, parse errors
// and the implementation object.
#ifndef SHARED_XML_XML_DOM_OBJECTS_H_
#define SHARED_XML_XML_DOM_OBJECTS_H_

#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_dom_wrapper.h"

class XMLDOMNamedNodeMap : public XMLDOMHolder<win::IXMLDOMNamedNodeMap> {
 public:
  using XMLDOMHolder::XMLDOMHolder;
  using XMLDOMHolder::operator=;

  XMLDOMNode GetNamedItem(win::BSTR name) const;
  XMLDOMNode SetNamedItem(const XMLDOMNode& node) const;
  XMLDOMNode RemoveNamedItem(win::BSTR name) const;
  XMLDOMNode GetItem(long index) const;
  long GetLength() const;
  XMLDOMNode GetQualifiedItem(win::BSTR base_name, win::BSTR namespace_uri) const;
  XMLDOMNode RemoveQualifiedItem(win::BSTR base_name, win::BSTR namespace_uri) const;
  XMLDOMNode NextNode() const;
  void Reset() const;
};

class XMLDOMNodeList : public XMLDOMHolder<win::IXMLDOMNodeList> {
 public:
  using XMLDOMHolder::XMLDOMHolder;
  using XMLDOMHolder::operator=;

  XMLDOMNode GetItem(long index) const;
  long GetLength() const;
  XMLDOMNode NextNode() const;
  void Reset() const;
};

class XMLDOMParseError : public XMLDOMHolder<win::IXMLDOMParseError> {
 public:
  using XMLDOMHolder::XMLDOMHolder;
  using XMLDOMHolder::operator=;

  long GetErrorCode() const;
  win::BSTR GetUrl() const;
  win::BSTR GetReason() const;
  win::BSTR GetSrcText() const;
  long GetLine() const;
  long GetLinepos() const;
  long GetFilepos() const;
};

class XMLDOMImplementation : public XMLDOMHolder<win::IXMLDOMImplementation> {
 public:
  using XMLDOMHolder::XMLDOMHolder;
  using XMLDOMHolder::operator=;

  bool HasFeature(win::BSTR feature, win::BSTR version) const;
};

#endif  // SHARED_XML_XML_DOM_OBJECTS_H_
