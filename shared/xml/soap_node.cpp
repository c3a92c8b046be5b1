#include "shared/xml/soap_node.h"

SOAPNode::~SOAPNode() = default;

XMLDOMNode SOAPNode::GetFirstElement() const {
  if (!node_.IsValid()) {
    return XMLDOMNode();
  }
  XMLDOMNode child = node_.GetFirstChild();
  while (child.IsValid() && child.GetNodeType() != win::NODE_ELEMENT) {
    child = child.GetNextSibling();
  }
  return child;
}

bool SOAPNode::IsEmpty() const {
  return !GetFirstElement().IsValid();
}

SOAPHeader::~SOAPHeader() = default;
