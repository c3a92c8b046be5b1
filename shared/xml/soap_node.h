// SOAPNode: an element of a SOAP message; SOAPHeader: the header element.
#ifndef SHARED_XML_SOAP_NODE_H_
#define SHARED_XML_SOAP_NODE_H_

#include "shared/xml/xml_dom_node.h"

class SOAPNode {
 public:
  SOAPNode() = default;
  explicit SOAPNode(const XMLDOMNode& node) : node_(node) {}
  SOAPNode(const SOAPNode&) = default;
  SOAPNode& operator=(const SOAPNode&) = default;
  virtual ~SOAPNode();

  const XMLDOMNode& GetNode() const { return node_; }
  // The node's first child element; empty when there is none or the node is empty.
  XMLDOMNode GetFirstElement() const;
  // True when the node is empty or has no child element.
  bool IsEmpty() const;

 protected:
  XMLDOMNode node_;
};

class SOAPHeader : public SOAPNode {
 public:
  SOAPHeader() = default;
  explicit SOAPHeader(const XMLDOMNode& node) : SOAPNode(node) {}
  SOAPHeader(const SOAPHeader&) = default;
  SOAPHeader& operator=(const SOAPHeader&) = default;
  ~SOAPHeader() override;
};

#endif  // SHARED_XML_SOAP_NODE_H_
