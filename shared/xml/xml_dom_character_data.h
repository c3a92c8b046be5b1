// The wrappers of character data: text, CDATA sections and comments.
#ifndef SHARED_XML_XML_DOM_CHARACTER_DATA_H_
#define SHARED_XML_XML_DOM_CHARACTER_DATA_H_

#include "shared/xml/xml_dom_node.h"
#include "shared/xml/xml_dom_wrapper.h"

class XMLDOMCharacterData : public XMLDOMWrapper<win::IXMLDOMCharacterData, XMLDOMNode> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  long GetLength() const;
  win::BSTR GetData() const;
  void SetData(win::BSTR data) const;
  win::BSTR SubstringData(long offset, long count) const;
  void AppendData(win::BSTR data) const;
  void InsertData(long offset, win::BSTR data) const;
  void DeleteData(long offset, long count) const;
  void ReplaceData(long offset, long count, win::BSTR data) const;
};

class XMLDOMText : public XMLDOMWrapper<win::IXMLDOMText, XMLDOMCharacterData> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;

  XMLDOMText SplitText(long offset) const;
};

class XMLDOMCDATASection : public XMLDOMWrapper<win::IXMLDOMCDATASection, XMLDOMText> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
};

class XMLDOMComment : public XMLDOMWrapper<win::IXMLDOMComment, XMLDOMCharacterData> {
 public:
  using XMLDOMWrapper::XMLDOMWrapper;
};

#endif  // SHARED_XML_XML_DOM_CHARACTER_DATA_H_
