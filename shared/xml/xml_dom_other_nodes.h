// The wrappers of the remaining node kinds: fragments, document types, entities, entity
// references, notations and processing instructions.
#ifndef SHARED_XML_XML_DOM_OTHER_NODES_H_
#define SHARED_XML_XML_DOM_OTHER_NODES_H_

#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_dom_wrapper.h"

class XMLDOMDocumentFragment : public XMLDOMWrapper<win::IXMLDOMDocumentFragment, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
};

class XMLDOMDocumentType : public XMLDOMWrapper<win::IXMLDOMDocumentType, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  win::BSTR GetName() const;
};

class XMLDOMEntity : public XMLDOMWrapper<win::IXMLDOMEntity, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  win::VARIANT GetPublicId() const;
  win::VARIANT GetSystemId() const;
  win::BSTR GetNotationName() const;
};

class XMLDOMEntityReference : public XMLDOMWrapper<win::IXMLDOMEntityReference, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
};

class XMLDOMNotation : public XMLDOMWrapper<win::IXMLDOMNotation, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  win::VARIANT GetPublicId() const;
  win::VARIANT GetSystemId() const;
};

class XMLDOMProcessingInstruction
    : public XMLDOMWrapper<win::IXMLDOMProcessingInstruction, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  win::BSTR GetTarget() const;
  win::BSTR GetData() const;
  void SetData(win::BSTR data) const;
};

#endif  // SHARED_XML_XML_DOM_OTHER_NODES_H_
