// XMLDOMDocument: the wrapper of IXMLDOMDocument. It is never empty: built from nothing, or from
// an object that is no document, it holds a new empty document of the DOM class.
#ifndef SHARED_XML_XML_DOM_DOCUMENT_H_
#define SHARED_XML_XML_DOM_DOCUMENT_H_

#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_dom_wrapper.h"

class XMLDOMAttribute;
class XMLDOMCDATASection;
class XMLDOMComment;
class XMLDOMDocumentFragment;
class XMLDOMDocumentType;
class XMLDOMElement;
class XMLDOMEntityReference;
class XMLDOMImplementation;
class XMLDOMParseError;
class XMLDOMProcessingInstruction;
class XMLDOMText;

class XMLDOMDocument : public XMLDOMWrapper<win::IXMLDOMDocument, XMLDOMNode> {
 public:
  // A new empty document; raises win::_com_error when the class cannot be created.
  XMLDOMDocument();
  explicit XMLDOMDocument(win::IUnknown* pointer);
  // A null pointer gives a new empty document, as construction does.
  XMLDOMDocument& operator=(win::IXMLDOMDocument* pointer);

  XMLDOMDocumentType GetDoctype() const;
  XMLDOMImplementation GetImplementation() const;
  XMLDOMElement GetDocumentElement() const;
  void SetDocumentElement(const XMLDOMElement& element) const;
  XMLDOMElement CreateElement(win::BSTR tag_name) const;
  XMLDOMDocumentFragment CreateDocumentFragment() const;
  XMLDOMText CreateTextNode(win::BSTR data) const;
  XMLDOMComment CreateComment(win::BSTR data) const;
  XMLDOMCDATASection CreateCDATASection(win::BSTR data) const;
  XMLDOMProcessingInstruction CreateProcessingInstruction(win::BSTR target, win::BSTR data) const;
  XMLDOMAttribute CreateAttribute(win::BSTR name) const;
  XMLDOMEntityReference CreateEntityReference(win::BSTR name) const;
  XMLDOMNodeList GetElementsByTagName(win::BSTR tag_name) const;
  XMLDOMNode CreateNode(win::VARIANT type, win::BSTR name, win::BSTR namespace_uri) const;
  XMLDOMNode NodeFromID(win::BSTR id) const;
  bool Load(win::VARIANT source) const;
  long GetReadyState() const;
  XMLDOMParseError GetParseError() const;
  win::BSTR GetUrl() const;
  bool GetAsync() const;
  void SetAsync(bool async) const;
  void Abort() const;
  // Whether the parser accepted the text; refused text is no failure.
  bool LoadXML(win::BSTR text) const;
  void Save(win::VARIANT destination) const;
  bool GetValidateOnParse() const;
  void SetValidateOnParse(bool validate) const;
  bool GetResolveExternals() const;
  void SetResolveExternals(bool resolve) const;
  bool GetPreserveWhiteSpace() const;
  void SetPreserveWhiteSpace(bool preserve) const;
};

#endif  // SHARED_XML_XML_DOM_DOCUMENT_H_
