// The interface objects of element, attribute, character-data, processing-instruction, fragment
// and document-type nodes.
#include <algorithm>

#include "platform/com/bstr.h"
#include "platform/win/codepage.h"
#include "platform/xml/dom_node_object.h"

namespace win::dom {

namespace {

class ElementObject final : public NodeObject<IXMLDOMElement> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_tagName(BSTR* name) override { return ReturnText(node_->name, name); }

  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) {
      return E_POINTER;
    }
    VariantInit(value);
    std::string key;
    if (!TextOf(name, key)) {
      return E_INVALIDARG;
    }
    const Node* attribute = node_->FindAttribute(key);
    if (!attribute) {
      value->vt = VT_NULL;
      return S_FALSE;
    }
    value->vt = VT_BSTR;
    return ReturnText(attribute->value, &value->bstrVal);
  }

  HRESULT setAttribute(BSTR name, VARIANT value) override {
    std::string key;
    if (!TextOf(name, key) || !IsXmlName(key)) {
      return E_INVALIDARG;
    }
    ScopedVariant text;
    if (const HRESULT hr = VariantChangeType(text.Get(), &value, 0, VT_BSTR); FAILED(hr)) {
      return hr;
    }
    std::string converted;
    if (!TextOf(text->bstrVal, converted)) {
      return E_INVALIDARG;
    }
    if (Node* held = node_->FindAttribute(key)) {
      held->value = std::move(converted);
      return S_OK;
    }
    Node* attribute = node_->document()->CreateNode(NODE_ATTRIBUTE, key);
    attribute->value = std::move(converted);
    Node* replaced = nullptr;
    return ResultOf(SetAttributeNode(node_, attribute, &replaced));
  }

  HRESULT removeAttribute(BSTR name) override {
    std::string key;
    if (!TextOf(name, key)) {
      return E_INVALIDARG;
    }
    Node* attribute = node_->FindAttribute(key);
    if (!attribute) {
      return S_FALSE;
    }
    return ResultOf(RemoveAttributeNode(node_, attribute));
  }

  HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    std::string key;
    if (!TextOf(name, key)) {
      return E_INVALIDARG;
    }
    return ReturnNode(node_->FindAttribute(key), attribute);
  }

  HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) override {
    if (replaced) {
      *replaced = nullptr;
    }
    Node* node = CoreNodeOf(attribute);
    if (!node) {
      return E_INVALIDARG;
    }
    Node* old = nullptr;
    if (const HRESULT hr = ResultOf(SetAttributeNode(node_, node, &old)); FAILED(hr)) {
      return hr;
    }
    return replaced ? ReturnNode(old, replaced) : S_OK;
  }

  HRESULT removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) override {
    if (removed) {
      *removed = nullptr;
    }
    Node* node = CoreNodeOf(attribute);
    if (!node) {
      return E_INVALIDARG;
    }
    if (const HRESULT hr = ResultOf(RemoveAttributeNode(node_, node)); FAILED(hr)) {
      return hr;
    }
    return removed ? ReturnNode(node, removed) : S_OK;
  }

  HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) override {
    std::string name;
    if (!TextOf(tag_name, name)) {
      return E_INVALIDARG;
    }
    return ReturnNodeList(node_->document(), ElementsByTagName(node_, name), elements);
  }

  HRESULT normalize() override {
    Normalize(node_);
    return S_OK;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMElement::kIid ? static_cast<IXMLDOMElement*>(this) : nullptr;
  }
};

class AttributeObject final : public NodeObject<IXMLDOMAttribute> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_name(BSTR* name) override { return ReturnText(node_->name, name); }
  HRESULT get_value(VARIANT* value) override { return get_nodeValue(value); }
  HRESULT put_value(VARIANT value) override { return put_nodeValue(value); }

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMAttribute::kIid ? static_cast<IXMLDOMAttribute*>(this) : nullptr;
  }
};

// Offsets and counts of character data are in UTF-16 units.
template <class I>
class CharacterDataObject : public NodeObject<I> {
 public:
  using NodeObject<I>::NodeObject;

  HRESULT get_length(LONG* length) override {
    if (!length) {
      return E_POINTER;
    }
    *length = static_cast<LONG>(Wide().size());
    return S_OK;
  }
  HRESULT get_data(BSTR* data) override { return ReturnText(this->node_->value, data); }
  HRESULT put_data(BSTR data) override {
    std::string converted;
    if (!TextOf(data, converted)) {
      return E_INVALIDARG;
    }
    this->node_->value = std::move(converted);
    return S_OK;
  }
  HRESULT substringData(LONG offset, LONG count, BSTR* data) override {
    if (!data) {
      return E_POINTER;
    }
    *data = nullptr;
    const std::u16string wide = Wide();
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > wide.size()) {
      return E_INVALIDARG;
    }
    *data = WideToBstr(
        std::u16string_view(wide).substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
    return S_OK;
  }
  HRESULT appendData(BSTR data) override {
    return replaceData(static_cast<LONG>(Wide().size()), 0, data);
  }
  HRESULT insertData(LONG offset, BSTR data) override { return replaceData(offset, 0, data); }
  HRESULT deleteData(LONG offset, LONG count) override {
    return replaceData(offset, count, nullptr);
  }
  HRESULT replaceData(LONG offset, LONG count, BSTR data) override {
    std::u16string wide = Wide();
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) > wide.size()) {
      return E_INVALIDARG;
    }
    wide.replace(static_cast<size_t>(offset), static_cast<size_t>(count), BstrView(data));
    auto text = WideToUtf8(wide);
    if (!text) {
      return E_INVALIDARG;
    }
    this->node_->value = std::move(*text);
    return S_OK;
  }

 protected:
  std::u16string Wide() const { return Utf8ToWide(this->node_->value).value_or(u""); }

  void* FindInterface(REFIID iid) override {
    if (iid == IXMLDOMCharacterData::kIid) {
      return static_cast<IXMLDOMCharacterData*>(this);
    }
    if (iid == I::kIid) {
      return static_cast<I*>(this);
    }
    return nullptr;
  }
};

template <class I>
class TextObject : public CharacterDataObject<I> {
 public:
  using CharacterDataObject<I>::CharacterDataObject;

  HRESULT splitText(LONG offset, IXMLDOMText** rest) override {
    if (rest) {
      *rest = nullptr;
    }
    Node* node = this->node_;
    const std::u16string wide = this->Wide();
    if (offset < 0 || static_cast<size_t>(offset) > wide.size()) {
      return E_INVALIDARG;
    }
    auto head = WideToUtf8(std::u16string_view(wide).substr(0, static_cast<size_t>(offset)));
    auto tail = WideToUtf8(std::u16string_view(wide).substr(static_cast<size_t>(offset)));
    if (!head || !tail) {
      return E_INVALIDARG;
    }
    Node* split = node->document()->CreateNode(node->type(), {});
    split->value = std::move(*tail);
    node->value = std::move(*head);
    if (node->parent) {
      InsertBefore(node->parent, split, node->NextSibling());
    }
    return rest ? ReturnNode(split, rest) : S_OK;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    if (iid == IXMLDOMText::kIid) {
      return static_cast<IXMLDOMText*>(this);
    }
    return CharacterDataObject<I>::FindInterface(iid);
  }
};

class CommentObject final : public CharacterDataObject<IXMLDOMComment> {
 public:
  using CharacterDataObject::CharacterDataObject;
};

class ProcessingInstructionObject final : public NodeObject<IXMLDOMProcessingInstruction> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_target(BSTR* target) override { return ReturnText(node_->name, target); }
  HRESULT get_data(BSTR* data) override { return ReturnText(node_->value, data); }
  HRESULT put_data(BSTR data) override {
    std::string converted;
    if (!TextOf(data, converted)) {
      return E_INVALIDARG;
    }
    node_->value = std::move(converted);
    return S_OK;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMProcessingInstruction::kIid
               ? static_cast<IXMLDOMProcessingInstruction*>(this)
               : nullptr;
  }
};

class FragmentObject final : public NodeObject<IXMLDOMDocumentFragment> {
 public:
  using NodeObject::NodeObject;

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMDocumentFragment::kIid ? static_cast<IXMLDOMDocumentFragment*>(this)
                                                : nullptr;
  }
};

class DocumentTypeObject final : public NodeObject<IXMLDOMDocumentType> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_name(BSTR* name) override { return ReturnText(node_->name, name); }
  HRESULT get_entities(IXMLDOMNamedNodeMap** entities) override {
    if (entities) {
      *entities = nullptr;
    }
    return E_NOTIMPL;
  }
  HRESULT get_notations(IXMLDOMNamedNodeMap** notations) override {
    if (notations) {
      *notations = nullptr;
    }
    return E_NOTIMPL;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMDocumentType::kIid ? static_cast<IXMLDOMDocumentType*>(this) : nullptr;
  }
};

DomPeer* NewPeer(Node* node) {
  switch (node->type()) {
    case NODE_ELEMENT:
      return new ElementObject(node);
    case NODE_ATTRIBUTE:
      return new AttributeObject(node);
    case NODE_TEXT:
      return new TextObject<IXMLDOMText>(node);
    case NODE_CDATA_SECTION:
      return new TextObject<IXMLDOMCDATASection>(node);
    case NODE_COMMENT:
      return new CommentObject(node);
    case NODE_PROCESSING_INSTRUCTION:
      return new ProcessingInstructionObject(node);
    case NODE_DOCUMENT:
      return NewDocumentPeer(node);
    case NODE_DOCUMENT_TYPE:
      return new DocumentTypeObject(node);
    default:
      return new FragmentObject(node);
  }
}

}  // namespace

IXMLDOMNode* PeerOf(Node* node) {
  if (!node->peer) {
    node->peer.reset(NewPeer(node));
  }
  return static_cast<DomPeer*>(node->peer.get())->AsNode();
}

Node* CoreNodeOf(IUnknown* object) {
  if (!object) {
    return nullptr;
  }
  // Every IXMLDOMNode of this process that is ours derives from DomPeer as well.
  IXMLDOMNode* node = nullptr;
  if (FAILED(object->QueryInterface(IXMLDOMNode::kIid, reinterpret_cast<void**>(&node))) || !node) {
    return nullptr;
  }
  auto* peer = dynamic_cast<DomPeer*>(node);
  Node* core = peer ? peer->CoreNode() : nullptr;
  node->Release();
  return core;
}

}  // namespace win::dom
