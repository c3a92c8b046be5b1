// XMLDOMNode: the wrapper of IXMLDOMNode. Strings go in as BSTRs the wrapper frees after the
// call; string and VARIANT results are the caller's; interface results come back as new
// wrappers, empty when the DOM gives no object. A failed call raises win::_com_error.
#ifndef SHARED_XML_XML_DOM_NODE_H_
#define SHARED_XML_XML_DOM_NODE_H_

#include "platform/com/com_ptr.h"
#include "platform/xml/xmldom.h"

class XMLDOMDocument;
class XMLDOMNamedNodeMap;
class XMLDOMNodeList;

class XMLDOMNode {
 public:
  XMLDOMNode();
  // Asks `pointer` for IXMLDOMNode; empty when it is null or lacks it.
  explicit XMLDOMNode(win::IUnknown* pointer);
  XMLDOMNode(const XMLDOMNode& other);
  XMLDOMNode& operator=(const XMLDOMNode& other);
  // Holds `pointer` (a new reference) in place of the node held.
  XMLDOMNode& operator=(win::IXMLDOMNode* pointer);
  virtual ~XMLDOMNode();

  bool IsValid() const { return node_ != nullptr; }
  // IXMLDOMNode with a new reference, which the caller releases.
  win::IXMLDOMNode* GetInterface() const;
  // The object's IUnknown with a new reference; null for an empty wrapper.
  win::IUnknown* GetUnknown() const;
  bool operator==(const XMLDOMNode& other) const { return node_ == other.node_; }

  win::BSTR GetNodeName() const;
  win::VARIANT GetNodeValue() const;
  void SetNodeValue(win::VARIANT value) const;
  win::DOMNodeType GetNodeType() const;
  XMLDOMNode GetParentNode() const;
  XMLDOMNodeList GetChildNodes() const;
  XMLDOMNode GetFirstChild() const;
  XMLDOMNode GetLastChild() const;
  XMLDOMNode GetPreviousSibling() const;
  XMLDOMNode GetNextSibling() const;
  XMLDOMNamedNodeMap GetAttributes() const;
  XMLDOMNode InsertBefore(const XMLDOMNode& new_child, win::VARIANT reference_child) const;
  // The reference child passed as a VARIANT of type VT_DISPATCH.
  XMLDOMNode InsertBefore(const XMLDOMNode& new_child, const XMLDOMNode& reference_child) const;
  XMLDOMNode ReplaceChild(const XMLDOMNode& new_child, const XMLDOMNode& old_child) const;
  XMLDOMNode RemoveChild(const XMLDOMNode& child) const;
  XMLDOMNode AppendChild(const XMLDOMNode& new_child) const;
  bool HasChildNodes() const;
  // A new empty document when the DOM gives none (the document node itself).
  XMLDOMDocument GetOwnerDocument() const;
  XMLDOMNode CloneNode(bool deep) const;
  win::BSTR GetNodeTypeString() const;
  win::BSTR GetText() const;
  void SetText(win::BSTR text) const;
  bool GetSpecified() const;
  win::VARIANT GetNodeTypedValue() const;
  void SetNodeTypedValue(win::VARIANT value) const;
  win::VARIANT GetDataType() const;
  void SetDataType(win::BSTR type) const;
  win::BSTR GetXml() const;
  XMLDOMNodeList SelectNodes(win::BSTR path) const;
  XMLDOMNode SelectSingleNode(win::BSTR path) const;
  bool GetParsed() const;
  win::BSTR GetNamespaceURI() const;
  win::BSTR GetPrefix() const;
  win::BSTR GetBaseName() const;

 protected:
  // IXMLDOMNode for a call; an empty wrapper raises E_POINTER rather than crash.
  win::IXMLDOMNode* Checked() const;

  win::ComPtr<win::IXMLDOMNode> node_;
};

#endif  // SHARED_XML_XML_DOM_NODE_H_
