#include "shared/xml/xml_node_helper.h"

#include "platform/com/bstr.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_error.h"
#include "shared/xml/xml_dom_objects.h"

namespace {

bool HoldsCharacterData(win::DOMNodeType type) {
  return type == win::NODE_TEXT || type == win::NODE_CDATA_SECTION || type == win::NODE_COMMENT ||
         type == win::NODE_PROCESSING_INSTRUCTION;
}

}  // namespace

XMLNodeHelper::XMLNodeHelper(const XMLDOMNode& node)
    : node_(node), document_(node.GetOwnerDocument()) {}

XMLNodeHelper::~XMLNodeHelper() = default;

void XMLNodeHelper::Assign(const XMLDOMNode& other) {
  if (node_ == other) {
    return;
  }
  const XMLDOMElement element = document_.CreateElement(other.GetNodeName());
  TakePlace(element);
  CopyContent(other, node_);
}

void XMLNodeHelper::FillFrom(const XMLDOMNode& other) {
  TakePlace(node_.CloneNode(false));
  CopyContent(other, node_);
}

void XMLNodeHelper::Rename(const std::string& name) {
  const XMLDOMNode old = node_;
  TakePlace(document_.CreateElement(win::AnsiToBstr(name)));
  CopyContent(old, node_);
}

void XMLNodeHelper::CopyAttributes(const XMLDOMNode& other) {
  CopyAttributes(other, node_);
}

void XMLNodeHelper::TakePlace(const XMLDOMNode& replacement) {
  const XMLDOMNode parent = node_.GetParentNode();
  if (!parent.IsValid()) {
    RaiseDOMError(win::E_UNEXPECTED, nullptr, win::IXMLDOMNode::kIid);
  }
  parent.ReplaceChild(replacement, node_);
  node_ = replacement;
  document_ = node_.GetOwnerDocument();
}

void XMLNodeHelper::CopyAttributes(const XMLDOMNode& from, const XMLDOMNode& to) {
  const XMLDOMNamedNodeMap attributes = from.GetAttributes();
  if (!attributes.IsValid()) {
    return;
  }
  win::ComPtr<win::IUnknown> destination;
  destination.Attach(to.GetUnknown());
  const XMLDOMElement element(destination.Get());
  for (long i = 0; i < attributes.GetLength(); ++i) {
    const XMLDOMNode attribute = attributes.GetItem(i);
    const XMLDOMAttribute copy = document_.CreateAttribute(attribute.GetNodeName());
    win::VARIANT value = attribute.GetNodeValue();
    if (value.vt != win::VT_NULL) {
      copy.SetNodeValue(value);
    }
    win::VariantClear(&value);
    element.SetAttributeNode(copy);
  }
}

void XMLNodeHelper::CopyContent(const XMLDOMNode& from, const XMLDOMNode& to) {
  CopyAttributes(from, to);
  const XMLDOMNodeList children = from.GetChildNodes();
  for (long i = 0; i < children.GetLength(); ++i) {
    const XMLDOMNode child = children.GetItem(i);
    const win::DOMNodeType type = child.GetNodeType();
    win::VARIANT node_type;
    win::VariantInit(&node_type);
    node_type.vt = win::VT_I4;
    node_type.lVal = type;
    const XMLDOMNode copy =
        document_.CreateNode(node_type, child.GetNodeName(), child.GetNamespaceURI());
    to.AppendChild(copy);
    // Every kind of character data keeps its text: a CDATA section, comment or processing
    // instruction made empty would lose what it carried.
    if (HoldsCharacterData(type)) {
      win::VARIANT value = child.GetNodeValue();
      if (value.vt != win::VT_NULL) {
        copy.SetNodeValue(value);
      }
      win::VariantClear(&value);
    }
    CopyContent(child, copy);
  }
}
