// The node tree under our DOM. Nodes of one document are carved from that document's pool. A
// node stays valid while it is in the document's tree or connected to a node that something
// outside the tree holds (an interface object or a collection); the others are freed when the
// tree is emptied or text replaces children, so a document that is reused does not grow. Names
// are kept qualified ("m:Name") and namespace declarations are ordinary attributes, as the DOM
// shows them.
#ifndef PLATFORM_XML_DOM_NODE_H_
#define PLATFORM_XML_DOM_NODE_H_

#include <atomic>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom_node_type.h"

namespace win::dom {

// The namespace of every "xmlns" and "xmlns:p" attribute.
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

class Document;

// What the interface layer keeps beside a node (its interface object); owned by the node.
class NodePeer {
 public:
  virtual ~NodePeer() = default;
};

// Why a tree change was refused.
enum class TreeError { kNone, kInvalidArgument, kHierarchy, kWrongDocument, kNotChild };

class Node {
 public:
  Node(Document* document, DOMNodeType type);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  DOMNodeType type() const { return type_; }
  Document* document() const { return document_; }

  // The qualified name of an element or attribute, the target of a processing instruction, the
  // name of a document type; empty for other nodes.
  std::string name;
  std::string namespace_uri;
  // Character data, attribute value or processing-instruction data.
  std::string value;
  // The parent node; for an attribute, the element it is set on.
  Node* parent = nullptr;
  std::vector<Node*> children;
  std::vector<Node*> attributes;
  std::unique_ptr<NodePeer> peer;
  // References from outside the tree (interface objects, node lists, attribute maps): a held
  // node keeps every node connected to it.
  std::atomic<long> holders{0};

  // nodeName as the DOM gives it ("#text", "#document" ...).
  std::string NodeName() const;
  std::string_view Prefix() const;
  std::string_view BaseName() const;
  // Descendant text and CDATA of containers; the value of other nodes.
  std::string Text() const;
  void AppendText(std::string& out) const;
  // Replaces a container's children by one text node (none for an empty text); sets the value
  // of other nodes.
  void SetText(std::string_view text);

  bool HoldsValue() const;
  bool IsContainer() const;
  bool IsAncestorOrSelfOf(const Node* other) const;
  Node* FindAttribute(std::string_view qualified_name) const;
  // Index among the parent's children; -1 when detached (or an attribute).
  int IndexInParent() const;
  Node* PreviousSibling() const;
  Node* NextSibling() const;
  Node* FirstElementChild() const;

 private:
  DOMNodeType type_;
  Document* document_;
  // Where the node stood among its parent's children when last seen; walking siblings stays
  // linear through it.
  mutable size_t index_hint_ = 0;
};

// Tree changes with the DOM's checks. A node being inserted leaves its old place first; a
// fragment inserts its children.
TreeError InsertBefore(Node* parent, Node* child, Node* reference);
TreeError RemoveChild(Node* parent, Node* child);
TreeError ReplaceChild(Node* parent, Node* new_child, Node* old_child);
// Sets an attribute node on an element; the one of the same name that it replaces (or null)
// goes to `replaced`.
TreeError SetAttributeNode(Node* element, Node* attribute, Node** replaced);
TreeError RemoveAttributeNode(Node* element, Node* attribute);
// A copy of `node` (attributes always, children when `deep`) made in `document`; null for a
// document node.
Node* ImportNode(Document* document, const Node* node, bool deep);
// Makes `to` hold copies of `from`'s children.
void CopyDocument(const Document& from, Document& to);
// Joins adjacent text nodes and drops empty ones below `node`.
void Normalize(Node* node);

class Document {
 public:
  // Starts with a count of 0; the first reference keeps it.
  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  long AddRef();
  // Deletes the document (and every node of it) when the last reference goes.
  long Release();

  Node* root() const { return root_; }
  Node* DocumentElement() const { return root_->FirstElementChild(); }

  Node* CreateNode(DOMNodeType type, std::string_view name, std::string_view namespace_uri);
  Node* CreateNode(DOMNodeType type, std::string_view name);
  // Detaches every child of the document node.
  void Clear();
  // Frees the nodes neither in the tree nor connected to a held node, once enough were made
  // since the last time to pay for the walk. Called only where no node under construction is
  // waiting to be attached.
  void CollectUnreachable();

  bool preserve_white_space = false;
  bool async = true;
  bool validate_on_parse = true;
  bool resolve_externals = true;
  // Encoding named by the declaration of the text last loaded; empty when it named none.
  std::string declared_encoding;
  std::string url;

 private:
  void Collect();

  std::atomic<long> references_{0};
  // Nodes are carved from large blocks, and a freed node's place is reused: a document of a
  // million nodes costs no million separate allocations.
  std::pmr::unsynchronized_pool_resource pool_;
  std::vector<Node*> nodes_;
  // How many nodes survived the last collection.
  size_t survivors_ = 0;
  Node* root_;
};

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_NODE_H_
