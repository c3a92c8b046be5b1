// XMLNodeHelper: replaces a node in its parent by a rebuilt node, under another name or filled
// with another node's content. New nodes are made in the held node's owner document.
#ifndef SHARED_XML_XML_NODE_HELPER_H_
#define SHARED_XML_XML_NODE_HELPER_H_

#include <string>

#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_node.h"

class XMLNodeHelper {
 public:
  explicit XMLNodeHelper(const XMLDOMNode& node);
  virtual ~XMLNodeHelper();

  // The node worked on; after each operation, the node that took its place.
  const XMLDOMNode& GetNode() const { return node_; }

  // A new element named as `other`, holding copies of its attributes and children, takes the
  // held node's place. Nothing happens when `other` is the held node.
  void Assign(const XMLDOMNode& other);
  // A shallow clone of the held node (its name and attributes) takes its place and receives
  // copies of `other`'s attributes and children.
  void FillFrom(const XMLDOMNode& other);
  // A new element named `name` takes the held node's place, with the old node's content.
  void Rename(const std::string& name);
  // Copies `other`'s attributes onto the held element; same-named ones are replaced.
  void CopyAttributes(const XMLDOMNode& other);

 private:
  void TakePlace(const XMLDOMNode& replacement);
  void CopyAttributes(const XMLDOMNode& from, const XMLDOMNode& to);
  void CopyContent(const XMLDOMNode& from, const XMLDOMNode& to);

  XMLDOMNode node_;
  XMLDOMDocument document_;
};

#endif  // SHARED_XML_XML_NODE_HELPER_H_
