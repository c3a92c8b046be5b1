#include "shared/xml/xml_dom_node.h"

#include "shared/xml/xml_dom_call.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_objects.h"

using xml_dom_call::CopyResult;
using xml_dom_call::IsTrue;
using xml_dom_call::Wrap;

XMLDOMNode::XMLDOMNode() = default;

XMLDOMNode::XMLDOMNode(win::IUnknown* pointer) {
  if (pointer) {
    pointer->QueryInterface(node_.ReleaseAndGetAddressOf());
  }
}

XMLDOMNode::XMLDOMNode(const XMLDOMNode& other) = default;
XMLDOMNode& XMLDOMNode::operator=(const XMLDOMNode& other) = default;

XMLDOMNode& XMLDOMNode::operator=(win::IXMLDOMNode* pointer) {
  return *this = XMLDOMNode(pointer);
}
XMLDOMNode::~XMLDOMNode() = default;

win::IXMLDOMNode* XMLDOMNode::GetInterface() const {
  win::IXMLDOMNode* pointer = node_.Get();
  if (pointer) {
    pointer->AddRef();
  }
  return pointer;
}

win::IUnknown* XMLDOMNode::GetUnknown() const {
  if (!node_) {
    return nullptr;
  }
  win::IUnknown* unknown = nullptr;
  node_->QueryInterface(&unknown);
  return unknown;
}

win::IXMLDOMNode* XMLDOMNode::Checked() const {
  if (!node_) {
    RaiseDOMError(win::E_POINTER, nullptr, win::IXMLDOMNode::kIid);
  }
  return node_.Get();
}

win::BSTR XMLDOMNode::GetNodeName() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_nodeName(&result), Checked());
  return result;
}

win::VARIANT XMLDOMNode::GetNodeValue() const {
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall(Checked()->get_nodeValue(&result), Checked());
  return CopyResult(result);
}

void XMLDOMNode::SetNodeValue(win::VARIANT value) const {
  CheckDOMCall(Checked()->put_nodeValue(value), Checked());
}

win::DOMNodeType XMLDOMNode::GetNodeType() const {
  win::DOMNodeType result = win::NODE_INVALID;
  CheckDOMCall(Checked()->get_nodeType(&result), Checked());
  return result;
}

XMLDOMNode XMLDOMNode::GetParentNode() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_parentNode(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNodeList XMLDOMNode::GetChildNodes() const {
  win::IXMLDOMNodeList* result = nullptr;
  CheckDOMCall(Checked()->get_childNodes(&result), Checked());
  return Wrap<XMLDOMNodeList>(result);
}

XMLDOMNode XMLDOMNode::GetFirstChild() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_firstChild(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::GetLastChild() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_lastChild(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::GetPreviousSibling() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_previousSibling(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::GetNextSibling() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_nextSibling(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNamedNodeMap XMLDOMNode::GetAttributes() const {
  win::IXMLDOMNamedNodeMap* result = nullptr;
  CheckDOMCall(Checked()->get_attributes(&result), Checked());
  return Wrap<XMLDOMNamedNodeMap>(result);
}

XMLDOMNode XMLDOMNode::InsertBefore(const XMLDOMNode& new_child,
                                    win::VARIANT reference_child) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->insertBefore(new_child.node_.Get(), reference_child, &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::InsertBefore(const XMLDOMNode& new_child,
                                    const XMLDOMNode& reference_child) const {
  win::VARIANT reference;
  win::VariantInit(&reference);
  reference.vt = win::VT_DISPATCH;
  reference.pdispVal = reference_child.node_.Get();
  return InsertBefore(new_child, reference);
}

XMLDOMNode XMLDOMNode::ReplaceChild(const XMLDOMNode& new_child,
                                    const XMLDOMNode& old_child) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->replaceChild(new_child.node_.Get(), old_child.node_.Get(), &result),
               Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::RemoveChild(const XMLDOMNode& child) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->removeChild(child.node_.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNode::AppendChild(const XMLDOMNode& new_child) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->appendChild(new_child.node_.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

bool XMLDOMNode::HasChildNodes() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->hasChildNodes(&result), Checked());
  return IsTrue(result);
}

XMLDOMDocument XMLDOMNode::GetOwnerDocument() const {
  win::IXMLDOMDocument* result = nullptr;
  CheckDOMCall(Checked()->get_ownerDocument(&result), Checked());
  return Wrap<XMLDOMDocument>(result);
}

XMLDOMNode XMLDOMNode::CloneNode(bool deep) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->cloneNode(deep ? win::VARIANT_TRUE : win::VARIANT_FALSE, &result),
               Checked());
  return Wrap<XMLDOMNode>(result);
}

win::BSTR XMLDOMNode::GetNodeTypeString() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_nodeTypeString(&result), Checked());
  return result;
}

win::BSTR XMLDOMNode::GetText() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_text(&result), Checked());
  return result;
}

void XMLDOMNode::SetText(win::BSTR text) const {
  const win::UniqueBstr owned(text);
  CheckDOMCall(Checked()->put_text(owned.Get()), Checked());
}

bool XMLDOMNode::GetSpecified() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_specified(&result), Checked());
  return IsTrue(result);
}

win::VARIANT XMLDOMNode::GetNodeTypedValue() const {
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall(Checked()->get_nodeTypedValue(&result), Checked());
  return CopyResult(result);
}

void XMLDOMNode::SetNodeTypedValue(win::VARIANT value) const {
  CheckDOMCall(Checked()->put_nodeTypedValue(value), Checked());
}

win::VARIANT XMLDOMNode::GetDataType() const {
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall(Checked()->get_dataType(&result), Checked());
  return CopyResult(result);
}

void XMLDOMNode::SetDataType(win::BSTR type) const {
  const win::UniqueBstr owned(type);
  CheckDOMCall(Checked()->put_dataType(owned.Get()), Checked());
}

win::BSTR XMLDOMNode::GetXml() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_xml(&result), Checked());
  return result;
}

XMLDOMNodeList XMLDOMNode::SelectNodes(win::BSTR path) const {
  const win::UniqueBstr owned(path);
  win::IXMLDOMNodeList* result = nullptr;
  CheckDOMCall(Checked()->selectNodes(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNodeList>(result);
}

XMLDOMNode XMLDOMNode::SelectSingleNode(win::BSTR path) const {
  const win::UniqueBstr owned(path);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->selectSingleNode(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

bool XMLDOMNode::GetParsed() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_parsed(&result), Checked());
  return IsTrue(result);
}

win::BSTR XMLDOMNode::GetNamespaceURI() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_namespaceURI(&result), Checked());
  return result;
}

win::BSTR XMLDOMNode::GetPrefix() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_prefix(&result), Checked());
  return result;
}

win::BSTR XMLDOMNode::GetBaseName() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_baseName(&result), Checked());
  return result;
}
