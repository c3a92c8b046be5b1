// The document's interface object, creation of new documents, and the class factory.
#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "platform/win/path_resolver.h"
#include "platform/xml/dom_node_object.h"
#include "platform/xml/dom_parser.h"
#include "platform/xml/dom_writer.h"

namespace win::dom {

namespace {

VARIANT_BOOL Flag(bool value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

HRESULT ReturnFlag(bool value, VARIANT_BOOL* out) {
  if (!out) {
    return E_POINTER;
  }
  *out = Flag(value);
  return S_OK;
}

// The host file of a Windows path given as a VARIANT text; only paths of the machine, never a
// URL.
std::optional<std::filesystem::path> HostPathOf(const VARIANT& source, std::string& shown) {
  ScopedVariant text;
  if (FAILED(VariantChangeType(text.Get(), &source, 0, VT_BSTR))) {
    return std::nullopt;
  }
  auto ansi = BstrToAnsi(text->bstrVal);
  if (!ansi || ansi->empty() || ansi->find("://") != std::string::npos) {
    return std::nullopt;
  }
  shown = *ansi;
  auto resolved = ResolvePath(*ansi);
  if (!resolved) {
    return std::nullopt;
  }
  return resolved->host;
}

// The node type that createNode's VARIANT names: a number or the type's name.
std::optional<DOMNodeType> NodeTypeOf(const VARIANT& type) {
  if (type.vt == VT_BSTR) {
    static constexpr std::pair<std::u16string_view, DOMNodeType> kNames[] = {
        {u"element", NODE_ELEMENT},
        {u"attribute", NODE_ATTRIBUTE},
        {u"text", NODE_TEXT},
        {u"cdatasection", NODE_CDATA_SECTION},
        {u"processinginstruction", NODE_PROCESSING_INSTRUCTION},
        {u"comment", NODE_COMMENT},
        {u"documentfragment", NODE_DOCUMENT_FRAGMENT},
    };
    for (const auto& [name, value] : kNames) {
      if (BstrView(type.bstrVal) == name) {
        return value;
      }
    }
    return std::nullopt;
  }
  ScopedVariant number;
  if (FAILED(VariantChangeType(number.Get(), &type, 0, VT_I4))) {
    return std::nullopt;
  }
  return static_cast<DOMNodeType>(number->lVal);
}

class DocumentObject final : public NodeObject<IXMLDOMDocument> {
 public:
  using NodeObject::NodeObject;

  HRESULT get_doctype(IXMLDOMDocumentType** doctype) override {
    Node* found = nullptr;
    for (Node* child : node_->children) {
      if (child->type() == NODE_DOCUMENT_TYPE) {
        found = child;
        break;
      }
    }
    return ReturnNode(found, doctype);
  }

  HRESULT get_implementation(IXMLDOMImplementation** implementation) override {
    return ReturnImplementation(implementation);
  }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    return ReturnNode(Doc()->DocumentElement(), element);
  }

  HRESULT putref_documentElement(IXMLDOMElement* element) override {
    Node* node = CoreNodeOf(element);
    if (!node) {
      return E_INVALIDARG;
    }
    Node* held = Doc()->DocumentElement();
    if (held == node) {
      return S_OK;
    }
    return ResultOf(held ? ReplaceChild(node_, node, held) : InsertBefore(node_, node, nullptr));
  }

  HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) override {
    return CreateNamed(NODE_ELEMENT, tag_name, nullptr, element);
  }

  HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) override {
    return ReturnNode(Doc()->CreateNode(NODE_DOCUMENT_FRAGMENT, {}), fragment);
  }

  HRESULT createTextNode(BSTR data, IXMLDOMText** text) override {
    return CreateData(NODE_TEXT, data, text);
  }

  HRESULT createComment(BSTR data, IXMLDOMComment** comment) override {
    return CreateData(NODE_COMMENT, data, comment);
  }

  HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) override {
    return CreateData(NODE_CDATA_SECTION, data, cdata);
  }

  HRESULT createProcessingInstruction(BSTR target,
                                      BSTR data,
                                      IXMLDOMProcessingInstruction** instruction) override {
    return CreateNamed(NODE_PROCESSING_INSTRUCTION, target, data, instruction);
  }

  HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) override {
    return CreateNamed(NODE_ATTRIBUTE, name, nullptr, attribute);
  }

  HRESULT createEntityReference(BSTR, IXMLDOMEntityReference** reference) override {
    if (reference) {
      *reference = nullptr;
    }
    return E_NOTIMPL;
  }

  HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) override {
    std::string name;
    if (!TextOf(tag_name, name)) {
      return E_INVALIDARG;
    }
    return ReturnNodeList(Doc(), ElementsByTagName(node_, name), elements);
  }

  HRESULT createNode(VARIANT type, BSTR name, BSTR namespace_uri, IXMLDOMNode** node) override {
    if (!node) {
      return E_POINTER;
    }
    *node = nullptr;
    const std::optional<DOMNodeType> node_type = NodeTypeOf(type);
    if (!node_type) {
      return E_INVALIDARG;
    }
    std::string uri;
    if (!TextOf(namespace_uri, uri)) {
      return E_INVALIDARG;
    }
    switch (*node_type) {
      case NODE_ELEMENT:
      case NODE_ATTRIBUTE: {
        Node* created = nullptr;
        if (const HRESULT hr = MakeNamed(*node_type, name, &created); FAILED(hr)) {
          return hr;
        }
        if (!uri.empty()) {
          created->namespace_uri = uri;
        }
        return ReturnNode(created, node);
      }
      case NODE_PROCESSING_INSTRUCTION:
        return CreateNamed(NODE_PROCESSING_INSTRUCTION, name, nullptr, node);
      case NODE_TEXT:
      case NODE_CDATA_SECTION:
      case NODE_COMMENT:
      case NODE_DOCUMENT_FRAGMENT:
        return ReturnNode(Doc()->CreateNode(*node_type, {}), node);
      default:
        return E_INVALIDARG;
    }
  }

  HRESULT nodeFromID(BSTR, IXMLDOMNode** node) override {
    return ReturnNode(static_cast<Node*>(nullptr), node);
  }

  HRESULT load(VARIANT source, VARIANT_BOOL* loaded) override {
    if (loaded) {
      *loaded = VARIANT_FALSE;
    }
    std::string shown;
    error_ = ParseError();
    const auto host = HostPathOf(source, shown);
    Doc()->Clear();
    Doc()->url = shown;
    error_.url = shown;
    std::ifstream file;
    if (host) {
      file.open(*host, std::ios::binary);
    }
    if (!file) {
      error_.error_code = static_cast<std::int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
      error_.reason = "The system cannot find the file specified.";
      return S_FALSE;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (!Parse(*Doc(), bytes, TextOrigin::kEncodedBytes, error_)) {
      return S_FALSE;
    }
    if (loaded) {
      *loaded = VARIANT_TRUE;
    }
    return S_OK;
  }

  HRESULT get_readyState(LONG* state) override {
    if (!state) {
      return E_POINTER;
    }
    *state = 4;
    return S_OK;
  }

  HRESULT get_parseError(IXMLDOMParseError** error) override {
    return ReturnParseError(error_, error);
  }

  HRESULT get_url(BSTR* url) override {
    if (Doc()->url.empty()) {
      if (!url) {
        return E_POINTER;
      }
      *url = nullptr;
      return S_FALSE;
    }
    if (!url) {
      return E_POINTER;
    }
    *url = AnsiToBstr(Doc()->url);
    return S_OK;
  }

  HRESULT get_async(VARIANT_BOOL* async) override { return ReturnFlag(Doc()->async, async); }
  HRESULT put_async(VARIANT_BOOL async) override {
    Doc()->async = async != VARIANT_FALSE;
    return S_OK;
  }

  HRESULT abort() override { return S_OK; }

  HRESULT loadXML(BSTR text, VARIANT_BOOL* loaded) override {
    if (loaded) {
      *loaded = VARIANT_FALSE;
    }
    Doc()->url.clear();
    std::string utf8;
    if (!TextOf(text, utf8)) {
      Doc()->Clear();
      error_ = ParseError();
      error_.error_code = kParseErrorCode;
      error_.reason = "The text holds an unpaired surrogate.";
      return S_FALSE;
    }
    if (!Parse(*Doc(), utf8, TextOrigin::kUnicode, error_)) {
      return S_FALSE;
    }
    if (loaded) {
      *loaded = VARIANT_TRUE;
    }
    return S_OK;
  }

  HRESULT save(VARIANT destination) override {
    std::string shown;
    const auto host = HostPathOf(destination, shown);
    if (!host) {
      return E_INVALIDARG;
    }
    const auto text = WriteDocumentFile(*node_, Doc()->declared_encoding);
    if (!text) {
      return E_FAIL;
    }
    std::ofstream file(*host, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(text->data(), static_cast<std::streamsize>(text->size())) ||
        !file.flush()) {
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
  }

  HRESULT get_validateOnParse(VARIANT_BOOL* validate) override {
    return ReturnFlag(Doc()->validate_on_parse, validate);
  }
  HRESULT put_validateOnParse(VARIANT_BOOL validate) override {
    Doc()->validate_on_parse = validate != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_resolveExternals(VARIANT_BOOL* resolve) override {
    return ReturnFlag(Doc()->resolve_externals, resolve);
  }
  // Kept for callers that read it back; external resources are never loaded either way.
  HRESULT put_resolveExternals(VARIANT_BOOL resolve) override {
    Doc()->resolve_externals = resolve != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) override {
    return ReturnFlag(Doc()->preserve_white_space, preserve);
  }
  HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) override {
    Doc()->preserve_white_space = preserve != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_onreadystatechange(VARIANT) override { return E_NOTIMPL; }
  HRESULT put_ondataavailable(VARIANT) override { return E_NOTIMPL; }
  HRESULT put_ontransformnode(VARIANT) override { return E_NOTIMPL; }

 protected:
  void* FindInterface(REFIID iid) override {
    return iid == IXMLDOMDocument::kIid ? static_cast<IXMLDOMDocument*>(this) : nullptr;
  }

 private:
  Document* Doc() const { return node_->document(); }

  HRESULT MakeNamed(DOMNodeType type, BSTR name, Node** created) {
    std::string text;
    if (!TextOf(name, text) || !IsXmlName(text)) {
      return E_FAIL;
    }
    *created = Doc()->CreateNode(type, text);
    return S_OK;
  }

  template <class I>
  HRESULT CreateNamed(DOMNodeType type, BSTR name, BSTR data, I** out) {
    if (!out) {
      return E_POINTER;
    }
    *out = nullptr;
    std::string value;
    if (!TextOf(data, value)) {
      return E_INVALIDARG;
    }
    Node* created = nullptr;
    if (const HRESULT hr = MakeNamed(type, name, &created); FAILED(hr)) {
      return hr;
    }
    created->value = std::move(value);
    return ReturnNode(created, out);
  }

  template <class I>
  HRESULT CreateData(DOMNodeType type, BSTR data, I** out) {
    if (!out) {
      return E_POINTER;
    }
    *out = nullptr;
    std::string value;
    if (!TextOf(data, value)) {
      return E_INVALIDARG;
    }
    Node* created = Doc()->CreateNode(type, {});
    created->value = std::move(value);
    return ReturnNode(created, out);
  }

  ParseError error_;
};

class DocumentClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) {
      return E_POINTER;
    }
    if (iid != IUnknown::kIid && iid != IClassFactory::kIid) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // One factory for the process, never freed.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) {
      return E_POINTER;
    }
    *object = nullptr;
    if (outer) {
      return CLASS_E_NOAGGREGATION;
    }
    return CreateDOMDocument(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

DomPeer* NewDocumentPeer(Node* node) {
  return new DocumentObject(node);
}

}  // namespace win::dom

namespace win {

HRESULT CreateDOMDocument(REFIID iid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  auto* document = new dom::Document;
  document->AddRef();
  const HRESULT hr = dom::PeerOf(document->root())->QueryInterface(iid, object);
  document->Release();
  return hr;
}

HRESULT GetDOMDocumentClassObject(REFIID iid, void** object) {
  static dom::DocumentClassFactory factory;
  return factory.QueryInterface(iid, object);
}

}  // namespace win
