#include "platform/xml/dom_node.h"

#include <algorithm>
#include <unordered_set>

namespace win::dom {

namespace {

bool IsNamedType(DOMNodeType type) {
  return type == NODE_ELEMENT || type == NODE_ATTRIBUTE || type == NODE_PROCESSING_INSTRUCTION ||
         type == NODE_DOCUMENT_TYPE || type == NODE_ENTITY_REFERENCE || type == NODE_ENTITY ||
         type == NODE_NOTATION;
}

bool MayHoldChild(const Node* parent, const Node* child) {
  switch (child->type()) {
    case NODE_DOCUMENT:
    case NODE_ATTRIBUTE:
    case NODE_ENTITY:
    case NODE_NOTATION:
      return false;
    default:
      break;
  }
  switch (parent->type()) {
    case NODE_ELEMENT:
    case NODE_DOCUMENT_FRAGMENT:
    case NODE_ENTITY_REFERENCE:
      return child->type() != NODE_DOCUMENT_TYPE;
    case NODE_DOCUMENT:
      return child->type() == NODE_ELEMENT || child->type() == NODE_PROCESSING_INSTRUCTION ||
             child->type() == NODE_COMMENT || child->type() == NODE_DOCUMENT_TYPE ||
             child->type() == NODE_DOCUMENT_FRAGMENT;
    default:
      return false;
  }
}

void Detach(Node* node) {
  if (node->type() == NODE_ATTRIBUTE || !node->parent) {
    return;
  }
  auto& siblings = node->parent->children;
  siblings.erase(siblings.begin() + node->IndexInParent());
  node->parent = nullptr;
}

// The document node holds one element at most.
bool WouldAddSecondElement(const Node* parent, const Node* child, const Node* replaced) {
  if (parent->type() != NODE_DOCUMENT) {
    return false;
  }
  int added = 0;
  if (child->type() == NODE_ELEMENT) {
    added = 1;
  } else if (child->type() == NODE_DOCUMENT_FRAGMENT) {
    added = static_cast<int>(std::count_if(child->children.begin(), child->children.end(),
                                           [](Node* n) { return n->type() == NODE_ELEMENT; }));
  }
  if (added == 0) {
    return false;
  }
  int held = 0;
  for (Node* n : parent->children) {
    if (n->type() == NODE_ELEMENT && n != replaced && n != child) {
      ++held;
    }
  }
  return held + added > 1;
}

TreeError CheckInsertion(Node* parent, Node* child, const Node* replaced) {
  if (!parent || !child) {
    return TreeError::kInvalidArgument;
  }
  if (child->document() != parent->document()) {
    return TreeError::kWrongDocument;
  }
  if (!MayHoldChild(parent, child) || child->IsAncestorOrSelfOf(parent)) {
    return TreeError::kHierarchy;
  }
  if (child->type() == NODE_DOCUMENT_FRAGMENT) {
    for (Node* n : child->children) {
      if (!MayHoldChild(parent, n)) {
        return TreeError::kHierarchy;
      }
    }
  }
  if (WouldAddSecondElement(parent, child, replaced)) {
    return TreeError::kHierarchy;
  }
  return TreeError::kNone;
}

// Inserts `child` (already checked) before position `index` of `parent`.
void InsertAt(Node* parent, Node* child, size_t index) {
  if (child->type() == NODE_DOCUMENT_FRAGMENT) {
    std::vector<Node*> moved;
    moved.swap(child->children);
    for (Node* n : moved) {
      n->parent = parent;
    }
    parent->children.insert(parent->children.begin() + static_cast<long>(index), moved.begin(),
                            moved.end());
    return;
  }
  child->parent = parent;
  parent->children.insert(parent->children.begin() + static_cast<long>(index), child);
}

void CopyInto(const Node* from, Node* to, bool deep) {
  to->name = from->name;
  to->namespace_uri = from->namespace_uri;
  to->value = from->value;
  for (const Node* attribute : from->attributes) {
    Node* copy = ImportNode(to->document(), attribute, true);
    copy->parent = to;
    to->attributes.push_back(copy);
  }
  if (deep) {
    for (const Node* child : from->children) {
      Node* copy = ImportNode(to->document(), child, true);
      copy->parent = to;
      to->children.push_back(copy);
    }
  }
}

}  // namespace

Node::Node(Document* document, DOMNodeType type) : type_(type), document_(document) {}

std::string Node::NodeName() const {
  switch (type_) {
    case NODE_TEXT:
      return "#text";
    case NODE_CDATA_SECTION:
      return "#cdata-section";
    case NODE_COMMENT:
      return "#comment";
    case NODE_DOCUMENT:
      return "#document";
    case NODE_DOCUMENT_FRAGMENT:
      return "#document-fragment";
    default:
      return name;
  }
}

std::string_view Node::Prefix() const {
  if (type_ != NODE_ELEMENT && type_ != NODE_ATTRIBUTE) {
    return {};
  }
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string_view() : std::string_view(name).substr(0, colon);
}

std::string_view Node::BaseName() const {
  if (!IsNamedType(type_)) {
    return {};
  }
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string_view(name)
                                    : std::string_view(name).substr(colon + 1);
}

bool Node::HoldsValue() const {
  return type_ == NODE_TEXT || type_ == NODE_CDATA_SECTION || type_ == NODE_COMMENT ||
         type_ == NODE_PROCESSING_INSTRUCTION || type_ == NODE_ATTRIBUTE;
}

bool Node::IsContainer() const {
  return type_ == NODE_ELEMENT || type_ == NODE_DOCUMENT || type_ == NODE_DOCUMENT_FRAGMENT ||
         type_ == NODE_ENTITY_REFERENCE;
}

void Node::AppendText(std::string& out) const {
  if (type_ == NODE_TEXT || type_ == NODE_CDATA_SECTION) {
    out += value;
    return;
  }
  if (!IsContainer()) {
    return;
  }
  for (const Node* child : children) {
    child->AppendText(out);
  }
}

std::string Node::Text() const {
  if (HoldsValue()) {
    return value;
  }
  std::string out;
  AppendText(out);
  return out;
}

void Node::SetText(std::string_view text) {
  if (!IsContainer()) {
    value = text;
    return;
  }
  for (Node* child : children) {
    child->parent = nullptr;
  }
  children.clear();
  document_->CollectUnreachable();
  if (!text.empty()) {
    Node* node = document_->CreateNode(NODE_TEXT, {});
    node->value = text;
    node->parent = this;
    children.push_back(node);
  }
}

bool Node::IsAncestorOrSelfOf(const Node* other) const {
  for (const Node* n = other; n; n = n->type() == NODE_ATTRIBUTE ? nullptr : n->parent) {
    if (n == this) {
      return true;
    }
  }
  return false;
}

Node* Node::FindAttribute(std::string_view qualified_name) const {
  for (Node* attribute : attributes) {
    if (attribute->name == qualified_name) {
      return attribute;
    }
  }
  return nullptr;
}

int Node::IndexInParent() const {
  if (type_ == NODE_ATTRIBUTE || !parent) {
    return -1;
  }
  const auto& siblings = parent->children;
  if (index_hint_ >= siblings.size() || siblings[index_hint_] != this) {
    // Nodes are mostly appended: look from the end.
    const auto found = std::find(siblings.rbegin(), siblings.rend(), this);
    index_hint_ = static_cast<size_t>(siblings.rend() - found) - 1;
  }
  return static_cast<int>(index_hint_);
}

Node* Node::PreviousSibling() const {
  const int index = IndexInParent();
  if (index <= 0) {
    return nullptr;
  }
  Node* sibling = parent->children[static_cast<size_t>(index - 1)];
  sibling->index_hint_ = static_cast<size_t>(index - 1);
  return sibling;
}

Node* Node::NextSibling() const {
  const int index = IndexInParent();
  if (index < 0 || static_cast<size_t>(index + 1) >= parent->children.size()) {
    return nullptr;
  }
  Node* sibling = parent->children[static_cast<size_t>(index + 1)];
  sibling->index_hint_ = static_cast<size_t>(index + 1);
  return sibling;
}

Node* Node::FirstElementChild() const {
  for (Node* child : children) {
    if (child->type() == NODE_ELEMENT) {
      return child;
    }
  }
  return nullptr;
}

TreeError InsertBefore(Node* parent, Node* child, Node* reference) {
  if (const TreeError error = CheckInsertion(parent, child, nullptr); error != TreeError::kNone) {
    return error;
  }
  if (reference && (reference->type() == NODE_ATTRIBUTE || reference->parent != parent)) {
    return TreeError::kNotChild;
  }
  if (child == reference) {
    return TreeError::kNone;
  }
  Detach(child);
  const size_t index =
      reference ? static_cast<size_t>(reference->IndexInParent()) : parent->children.size();
  InsertAt(parent, child, index);
  return TreeError::kNone;
}

TreeError RemoveChild(Node* parent, Node* child) {
  if (!parent || !child) {
    return TreeError::kInvalidArgument;
  }
  if (child->type() == NODE_ATTRIBUTE || child->parent != parent) {
    return TreeError::kNotChild;
  }
  Detach(child);
  return TreeError::kNone;
}

TreeError ReplaceChild(Node* parent, Node* new_child, Node* old_child) {
  if (!old_child) {
    return TreeError::kInvalidArgument;
  }
  if (const TreeError error = CheckInsertion(parent, new_child, old_child);
      error != TreeError::kNone) {
    return error;
  }
  if (old_child->type() == NODE_ATTRIBUTE || old_child->parent != parent) {
    return TreeError::kNotChild;
  }
  if (new_child == old_child) {
    return TreeError::kNone;
  }
  Detach(new_child);
  const size_t index = static_cast<size_t>(old_child->IndexInParent());
  Detach(old_child);
  InsertAt(parent, new_child, index);
  return TreeError::kNone;
}

TreeError SetAttributeNode(Node* element, Node* attribute, Node** replaced) {
  *replaced = nullptr;
  if (!element || !attribute || element->type() != NODE_ELEMENT ||
      attribute->type() != NODE_ATTRIBUTE) {
    return TreeError::kInvalidArgument;
  }
  if (attribute->document() != element->document()) {
    return TreeError::kWrongDocument;
  }
  if (attribute->parent == element) {
    return TreeError::kNone;
  }
  if (attribute->parent) {
    return TreeError::kHierarchy;
  }
  attribute->parent = element;
  for (Node*& held : element->attributes) {
    if (held->name == attribute->name) {
      held->parent = nullptr;
      *replaced = held;
      held = attribute;
      return TreeError::kNone;
    }
  }
  element->attributes.push_back(attribute);
  return TreeError::kNone;
}

TreeError RemoveAttributeNode(Node* element, Node* attribute) {
  if (!element || !attribute) {
    return TreeError::kInvalidArgument;
  }
  auto& held = element->attributes;
  auto it = std::find(held.begin(), held.end(), attribute);
  if (it == held.end()) {
    return TreeError::kNotChild;
  }
  held.erase(it);
  attribute->parent = nullptr;
  return TreeError::kNone;
}

Node* ImportNode(Document* document, const Node* node, bool deep) {
  if (node->type() == NODE_DOCUMENT) {
    return nullptr;
  }
  Node* copy = document->CreateNode(node->type(), {});
  CopyInto(node, copy, deep || node->type() == NODE_ATTRIBUTE);
  return copy;
}

void CopyDocument(const Document& from, Document& to) {
  to.Clear();
  for (const Node* child : from.root()->children) {
    Node* copy = ImportNode(&to, child, true);
    copy->parent = to.root();
    to.root()->children.push_back(copy);
  }
  to.preserve_white_space = from.preserve_white_space;
  to.declared_encoding = from.declared_encoding;
}

void Normalize(Node* node) {
  std::vector<Node*> kept;
  for (Node* child : node->children) {
    if (child->type() == NODE_TEXT) {
      if (child->value.empty()) {
        child->parent = nullptr;
        continue;
      }
      if (!kept.empty() && kept.back()->type() == NODE_TEXT) {
        kept.back()->value += child->value;
        child->parent = nullptr;
        continue;
      }
    } else if (child->type() == NODE_ELEMENT) {
      Normalize(child);
    }
    kept.push_back(child);
  }
  node->children.swap(kept);
}

Document::Document() : root_(CreateNode(NODE_DOCUMENT, {})) {}

Document::~Document() {
  for (Node* node : nodes_) {
    node->~Node();
  }
}

long Document::AddRef() {
  return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

long Document::Release() {
  const long left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    delete this;
  }
  return left;
}

Node* Document::CreateNode(DOMNodeType type,
                           std::string_view name,
                           std::string_view namespace_uri) {
  void* place = pool_.allocate(sizeof(Node), alignof(Node));
  nodes_.push_back(static_cast<Node*>(place));
  Node* node = new (place) Node(this, type);
  node->name = name;
  node->namespace_uri = namespace_uri;
  return node;
}

Node* Document::CreateNode(DOMNodeType type, std::string_view name) {
  Node* node = CreateNode(type, name, {});
  if (type == NODE_ATTRIBUTE && (name == "xmlns" || name.starts_with("xmlns:"))) {
    node->namespace_uri = kXmlnsNamespace;
  }
  return node;
}

void Document::Clear() {
  for (Node* child : root_->children) {
    child->parent = nullptr;
  }
  root_->children.clear();
  CollectUnreachable();
}

void Document::CollectUnreachable() {
  // Collecting when the nodes have doubled keeps the cost of the walks in proportion to the
  // nodes made.
  constexpr size_t kFewNodes = 256;
  if (nodes_.size() >= 2 * survivors_ + kFewNodes) {
    Collect();
  }
}

void Document::Collect() {
  std::unordered_set<const Node*> reached;
  std::vector<const Node*> pending;
  auto reach_from = [&](const Node* node) {
    // The whole tree the node belongs to: up to its top, then everything below.
    while (node->parent) {
      node = node->parent;
    }
    if (!reached.insert(node).second) {
      return;
    }
    pending.push_back(node);
    while (!pending.empty()) {
      const Node* next = pending.back();
      pending.pop_back();
      for (const auto* list : {&next->children, &next->attributes}) {
        for (const Node* below : *list) {
          if (reached.insert(below).second) {
            pending.push_back(below);
          }
        }
      }
    }
  };
  reach_from(root_);
  for (const Node* node : nodes_) {
    if (node->holders.load(std::memory_order_acquire) > 0) {
      reach_from(node);
    }
  }
  std::vector<Node*> kept;
  kept.reserve(reached.size());
  for (Node* node : nodes_) {
    if (reached.contains(node)) {
      kept.push_back(node);
    } else {
      node->~Node();
      pool_.deallocate(node, sizeof(Node), alignof(Node));
    }
  }
  nodes_.swap(kept);
  survivors_ = nodes_.size();
}

}  // namespace win::dom
