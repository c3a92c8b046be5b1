#include "platform/xml/dom_com_support.h"

#include <atomic>
#include <cctype>

#include "platform/com/bstr.h"
#include "platform/win/codepage.h"

namespace win::dom {

namespace {

// IUnknown and IDispatch for the objects that are no nodes: counted on their own.
template <class I>
class CountedObject : public I {
 public:
  virtual ~CountedObject() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) {
      return E_POINTER;
    }
    if (iid != IUnknown::kIid && iid != IDispatch::kIid && iid != I::kIid) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) {
      return E_POINTER;
    }
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::atomic<ULONG> references_{0};
};

template <class I>
HRESULT Hand(CountedObject<I>* object, I** out) {
  if (!out) {
    delete object;
    return E_POINTER;
  }
  object->AddRef();
  *out = object;
  return S_OK;
}

// Keeps the document, and the nodes a collection reaches them through, alive while the
// collection lives.
class DocumentHold {
 public:
  DocumentHold(Document* document, std::vector<Node*> held)
      : document_(document), held_(std::move(held)) {
    for (Node* node : held_) {
      node->holders.fetch_add(1, std::memory_order_relaxed);
    }
    document_->AddRef();
  }
  DocumentHold(const DocumentHold&) = delete;
  DocumentHold& operator=(const DocumentHold&) = delete;
  ~DocumentHold() {
    for (Node* node : held_) {
      node->holders.fetch_sub(1, std::memory_order_release);
    }
    document_->Release();
  }

  const std::vector<Node*>& held() const { return held_; }

 private:
  Document* document_;
  std::vector<Node*> held_;
};

class NodeListObject final : public CountedObject<IXMLDOMNodeList> {
 public:
  // Over the children of `parent` as they are at each call.
  explicit NodeListObject(Node* parent) : hold_(parent->document(), {parent}), parent_(parent) {}
  NodeListObject(Document* document, std::vector<Node*> nodes)
      : hold_(document, std::move(nodes)) {}

  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    const auto& nodes = Nodes();
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) {
      return ReturnNode(static_cast<Node*>(nullptr), node);
    }
    return ReturnNode(nodes[static_cast<size_t>(index)], node);
  }
  HRESULT get_length(LONG* length) override {
    if (!length) {
      return E_POINTER;
    }
    *length = static_cast<LONG>(Nodes().size());
    return S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** node) override {
    const LONG index = static_cast<LONG>(cursor_);
    if (static_cast<size_t>(index) < Nodes().size()) {
      ++cursor_;
    }
    return get_item(index, node);
  }
  HRESULT reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT get__newEnum(IUnknown** enumerator) override {
    if (enumerator) {
      *enumerator = nullptr;
    }
    return E_NOTIMPL;
  }

 private:
  const std::vector<Node*>& Nodes() const { return parent_ ? parent_->children : hold_.held(); }

  DocumentHold hold_;
  Node* parent_ = nullptr;
  size_t cursor_ = 0;
};

class AttributeMapObject final : public CountedObject<IXMLDOMNamedNodeMap> {
 public:
  explicit AttributeMapObject(Node* element)
      : hold_(element->document(), {element}), element_(element) {}

  HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) override {
    std::string key;
    if (!TextOf(name, key)) {
      return E_INVALIDARG;
    }
    return ReturnNode(element_->FindAttribute(key), node);
  }
  HRESULT setNamedItem(IXMLDOMNode* node, IXMLDOMNode** replaced) override {
    if (replaced) {
      *replaced = nullptr;
    }
    Node* attribute = CoreNodeOf(node);
    if (!attribute) {
      return E_INVALIDARG;
    }
    Node* old = nullptr;
    if (const HRESULT hr = ResultOf(SetAttributeNode(element_, attribute, &old)); FAILED(hr)) {
      return hr;
    }
    return replaced ? ReturnNode(attribute, replaced) : S_OK;
  }
  HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) override {
    if (removed) {
      *removed = nullptr;
    }
    std::string key;
    if (!TextOf(name, key)) {
      return E_INVALIDARG;
    }
    Node* attribute = element_->FindAttribute(key);
    if (!attribute) {
      return S_FALSE;
    }
    RemoveAttributeNode(element_, attribute);
    return removed ? ReturnNode(attribute, removed) : S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** node) override {
    const auto& attributes = element_->attributes;
    if (index < 0 || static_cast<size_t>(index) >= attributes.size()) {
      return ReturnNode(static_cast<Node*>(nullptr), node);
    }
    return ReturnNode(attributes[static_cast<size_t>(index)], node);
  }
  HRESULT get_length(LONG* length) override {
    if (!length) {
      return E_POINTER;
    }
    *length = static_cast<LONG>(element_->attributes.size());
    return S_OK;
  }
  HRESULT getQualifiedItem(BSTR base_name, BSTR namespace_uri, IXMLDOMNode** node) override {
    return ReturnNode(FindQualified(base_name, namespace_uri), node);
  }
  HRESULT removeQualifiedItem(BSTR base_name, BSTR namespace_uri, IXMLDOMNode** removed) override {
    if (removed) {
      *removed = nullptr;
    }
    Node* attribute = FindQualified(base_name, namespace_uri);
    if (!attribute) {
      return S_FALSE;
    }
    RemoveAttributeNode(element_, attribute);
    return removed ? ReturnNode(attribute, removed) : S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** node) override {
    const LONG index = static_cast<LONG>(cursor_);
    if (cursor_ < element_->attributes.size()) {
      ++cursor_;
    }
    return get_item(index, node);
  }
  HRESULT reset() override {
    cursor_ = 0;
    return S_OK;
  }
  HRESULT get__newEnum(IUnknown** enumerator) override {
    if (enumerator) {
      *enumerator = nullptr;
    }
    return E_NOTIMPL;
  }

 private:
  Node* FindQualified(BSTR base_name, BSTR namespace_uri) const {
    std::string base;
    std::string uri;
    if (!TextOf(base_name, base) || !TextOf(namespace_uri, uri)) {
      return nullptr;
    }
    for (Node* attribute : element_->attributes) {
      if (attribute->BaseName() == base && attribute->namespace_uri == uri) {
        return attribute;
      }
    }
    return nullptr;
  }

  DocumentHold hold_;
  Node* element_;
  size_t cursor_ = 0;
};

class ParseErrorObject final : public CountedObject<IXMLDOMParseError> {
 public:
  explicit ParseErrorObject(const ParseError& error) : error_(error) {}

  HRESULT get_errorCode(LONG* code) override { return Number(error_.error_code, code); }
  HRESULT get_url(BSTR* url) override { return ReturnText(error_.url, url); }
  HRESULT get_reason(BSTR* reason) override { return ReturnText(error_.reason, reason); }
  HRESULT get_srcText(BSTR* text) override { return ReturnText(error_.source_text, text); }
  HRESULT get_line(LONG* line) override { return Number(error_.line, line); }
  HRESULT get_linepos(LONG* position) override { return Number(error_.line_position, position); }
  HRESULT get_filepos(LONG* position) override { return Number(error_.file_position, position); }

 private:
  static HRESULT Number(LONG value, LONG* out) {
    if (!out) {
      return E_POINTER;
    }
    *out = value;
    return S_OK;
  }

  ParseError error_;
};

class ImplementationObject final : public CountedObject<IXMLDOMImplementation> {
 public:
  HRESULT hasFeature(BSTR feature, BSTR version, VARIANT_BOOL* has_feature) override {
    if (!has_feature) {
      return E_POINTER;
    }
    std::string name;
    std::string number;
    TextOf(feature, name);
    TextOf(version, number);
    for (char& c : name) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool known =
        (name == "XML" || name == "DOM" || name == "MS-DOM") && (number.empty() || number == "1.0");
    *has_feature = known ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

void CollectElements(Node* node, std::string_view name, std::vector<Node*>& out) {
  for (Node* child : node->children) {
    if (child->type() == NODE_ELEMENT) {
      if (name == "*" || child->name == name) {
        out.push_back(child);
      }
      CollectElements(child, name, out);
    }
  }
}

bool IsNameStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}

}  // namespace

HRESULT ReturnText(std::string_view utf8, BSTR* out) {
  if (!out) {
    return E_POINTER;
  }
  *out = nullptr;
  auto wide = Utf8ToWide(utf8);
  if (!wide) {
    return E_FAIL;
  }
  *out = WideToBstr(*wide);
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool TextOf(BSTR text, std::string& out) {
  auto utf8 = WideToUtf8(BstrView(text));
  if (!utf8) {
    return false;
  }
  out = std::move(*utf8);
  return true;
}

HRESULT ResultOf(TreeError error) {
  switch (error) {
    case TreeError::kNone:
      return S_OK;
    case TreeError::kHierarchy:
      return E_FAIL;
    default:
      return E_INVALIDARG;
  }
}

bool IsXmlName(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos && (colon == 0 || colon + 1 == name.size() ||
                                          name.find(':', colon + 1) != std::string_view::npos)) {
    return false;
  }
  bool start = true;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ':') {
      start = true;
      continue;
    }
    if (start ? !IsNameStart(byte) : !IsNameChar(byte)) {
      return false;
    }
    start = false;
  }
  return true;
}

HRESULT ReturnChildList(Node* parent, IXMLDOMNodeList** out) {
  return Hand<IXMLDOMNodeList>(new NodeListObject(parent), out);
}

HRESULT ReturnNodeList(Document* document, std::vector<Node*> nodes, IXMLDOMNodeList** out) {
  return Hand<IXMLDOMNodeList>(new NodeListObject(document, std::move(nodes)), out);
}

HRESULT ReturnAttributeMap(Node* element, IXMLDOMNamedNodeMap** out) {
  return Hand<IXMLDOMNamedNodeMap>(new AttributeMapObject(element), out);
}

HRESULT ReturnParseError(const ParseError& error, IXMLDOMParseError** out) {
  return Hand<IXMLDOMParseError>(new ParseErrorObject(error), out);
}

HRESULT ReturnImplementation(IXMLDOMImplementation** out) {
  return Hand<IXMLDOMImplementation>(new ImplementationObject, out);
}

std::vector<Node*> ElementsByTagName(Node* node, std::string_view name) {
  std::vector<Node*> found;
  CollectElements(node, name, found);
  return found;
}

}  // namespace win::dom
