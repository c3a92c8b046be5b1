// What the interface objects of our DOM share: text conversion between BSTR and the tree's UTF-8,
// the interface object of a node, and the collection objects.
#ifndef PLATFORM_XML_DOM_COM_SUPPORT_H_
#define PLATFORM_XML_DOM_COM_SUPPORT_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom_node.h"
#include "platform/xml/dom_parser.h"
#include "platform/xml/xmldom.h"

namespace win::dom {

// The node side of an interface object.
class DomPeer : public NodePeer {
 public:
  virtual IXMLDOMNode* AsNode() = 0;
  virtual Node* CoreNode() = 0;
};

// A new BSTR of the text; E_POINTER for a null out parameter.
HRESULT ReturnText(std::string_view utf8, BSTR* out);
// The text of a BSTR (null is empty); false for unpaired surrogates.
bool TextOf(BSTR text, std::string& out);
HRESULT ResultOf(TreeError error);
// XML names: a letter, '_' or ':' first, then name characters; at most one ':' inside.
bool IsXmlName(std::string_view name);

// The interface object of a node, made on first use (no reference added).
IXMLDOMNode* PeerOf(Node* node);
// The node behind one of our interface objects; null for anything else.
Node* CoreNodeOf(IUnknown* object);

// `node` as interface I with a new reference; null and S_FALSE when there is no node.
template <class I>
HRESULT ReturnNode(Node* node, I** out) {
  if (!out) {
    return E_POINTER;
  }
  *out = nullptr;
  if (!node) {
    return S_FALSE;
  }
  return PeerOf(node)->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(out));
}

// A node list over a node's children, seen live.
HRESULT ReturnChildList(Node* parent, IXMLDOMNodeList** out);
// A node list over a fixed set of nodes of one document.
HRESULT ReturnNodeList(Document* document, std::vector<Node*> nodes, IXMLDOMNodeList** out);
// The attribute map of an element, seen live.
HRESULT ReturnAttributeMap(Node* element, IXMLDOMNamedNodeMap** out);
HRESULT ReturnParseError(const ParseError& error, IXMLDOMParseError** out);
HRESULT ReturnImplementation(IXMLDOMImplementation** out);

// Descendant elements of `node` named `name` ("*" for all), in document order.
std::vector<Node*> ElementsByTagName(Node* node, std::string_view name);

// A new interface object for a document node.
DomPeer* NewDocumentPeer(Node* node);

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_COM_SUPPORT_H_
