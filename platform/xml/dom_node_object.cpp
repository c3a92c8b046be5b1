#include "platform/xml/dom_node_object.h"

#include "platform/xml/dom_select.h"
#include "platform/xml/dom_writer.h"

namespace win::dom {

namespace {

const char* TypeString(DOMNodeType type) {
  switch (type) {
    case NODE_ELEMENT:
      return "element";
    case NODE_ATTRIBUTE:
      return "attribute";
    case NODE_TEXT:
      return "text";
    case NODE_CDATA_SECTION:
      return "cdatasection";
    case NODE_ENTITY_REFERENCE:
      return "entityreference";
    case NODE_ENTITY:
      return "entity";
    case NODE_PROCESSING_INSTRUCTION:
      return "processinginstruction";
    case NODE_COMMENT:
      return "comment";
    case NODE_DOCUMENT:
      return "document";
    case NODE_DOCUMENT_TYPE:
      return "documenttype";
    case NODE_DOCUMENT_FRAGMENT:
      return "documentfragment";
    case NODE_NOTATION:
      return "notation";
    default:
      return "";
  }
}

// The nodes `path` selects from `context`: E_INVALIDARG for a path that is no text, E_FAIL for one
// that is no valid path.
HRESULT Select(Node* context, BSTR path, std::vector<Node*>* found) {
  std::string text;
  if (!TextOf(path, text)) {
    return E_INVALIDARG;
  }
  auto selected = SelectNodes(context, text);
  if (!selected) {
    return E_FAIL;
  }
  *found = std::move(*selected);
  return S_OK;
}

// The node a VARIANT reference child names; null for an empty one. False when it names
// something that is not one of our nodes.
bool ReferenceNode(const VARIANT& reference, Node** node) {
  *node = nullptr;
  switch (reference.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (!reference.punkVal) {
        return true;
      }
      *node = CoreNodeOf(reference.punkVal);
      return *node != nullptr;
    default:
      return false;
  }
}

}  // namespace

template <class I>
HRESULT NodeObject<I>::QueryInterface(REFIID iid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  void* found = nullptr;
  if (iid == IUnknown::kIid || iid == IDispatch::kIid || iid == IXMLDOMNode::kIid) {
    found = static_cast<IXMLDOMNode*>(this);
  } else {
    found = FindInterface(iid);
  }
  *object = found;
  if (!found) {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

template <class I>
ULONG NodeObject<I>::AddRef() {
  node_->holders.fetch_add(1, std::memory_order_relaxed);
  return static_cast<ULONG>(node_->document()->AddRef());
}

template <class I>
ULONG NodeObject<I>::Release() {
  node_->holders.fetch_sub(1, std::memory_order_release);
  // May delete this object with its document.
  return static_cast<ULONG>(node_->document()->Release());
}

template <class I>
HRESULT NodeObject<I>::GetTypeInfoCount(UINT* count) {
  if (!count) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

template <class I>
HRESULT NodeObject<I>::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}

template <class I>
HRESULT
NodeObject<I>::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

template <class I>
HRESULT NodeObject<I>::get_nodeName(BSTR* name) {
  return ReturnText(node_->NodeName(), name);
}

template <class I>
HRESULT NodeObject<I>::get_nodeValue(VARIANT* value) {
  if (!value) {
    return E_POINTER;
  }
  VariantInit(value);
  if (!node_->HoldsValue()) {
    value->vt = VT_NULL;
    return S_FALSE;
  }
  value->vt = VT_BSTR;
  return ReturnText(node_->value, &value->bstrVal);
}

template <class I>
HRESULT NodeObject<I>::put_nodeValue(VARIANT value) {
  if (!node_->HoldsValue()) {
    return E_FAIL;
  }
  ScopedVariant text;
  if (const HRESULT hr = VariantChangeType(text.Get(), &value, 0, VT_BSTR); FAILED(hr)) {
    return hr;
  }
  std::string converted;
  if (!TextOf(text->bstrVal, converted)) {
    return E_INVALIDARG;
  }
  node_->value = std::move(converted);
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_nodeType(DOMNodeType* type) {
  if (!type) {
    return E_POINTER;
  }
  *type = node_->type();
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_parentNode(IXMLDOMNode** parent) {
  return ReturnNode(node_->type() == NODE_ATTRIBUTE ? nullptr : node_->parent, parent);
}

template <class I>
HRESULT NodeObject<I>::get_childNodes(IXMLDOMNodeList** children) {
  return ReturnChildList(node_, children);
}

template <class I>
HRESULT NodeObject<I>::get_firstChild(IXMLDOMNode** child) {
  return ReturnNode(node_->children.empty() ? nullptr : node_->children.front(), child);
}

template <class I>
HRESULT NodeObject<I>::get_lastChild(IXMLDOMNode** child) {
  return ReturnNode(node_->children.empty() ? nullptr : node_->children.back(), child);
}

template <class I>
HRESULT NodeObject<I>::get_previousSibling(IXMLDOMNode** sibling) {
  return ReturnNode(node_->PreviousSibling(), sibling);
}

template <class I>
HRESULT NodeObject<I>::get_nextSibling(IXMLDOMNode** sibling) {
  return ReturnNode(node_->NextSibling(), sibling);
}

template <class I>
HRESULT NodeObject<I>::get_attributes(IXMLDOMNamedNodeMap** attributes) {
  if (node_->type() != NODE_ELEMENT) {
    if (!attributes) {
      return E_POINTER;
    }
    *attributes = nullptr;
    return S_FALSE;
  }
  return ReturnAttributeMap(node_, attributes);
}

template <class I>
HRESULT NodeObject<I>::insertBefore(IXMLDOMNode* new_child,
                                    VARIANT reference_child,
                                    IXMLDOMNode** inserted) {
  if (inserted) {
    *inserted = nullptr;
  }
  Node* child = CoreNodeOf(new_child);
  Node* reference = nullptr;
  if (!child || !ReferenceNode(reference_child, &reference)) {
    return E_INVALIDARG;
  }
  if (const HRESULT hr = ResultOf(InsertBefore(node_, child, reference)); FAILED(hr)) {
    return hr;
  }
  return inserted ? ReturnNode(child, inserted) : S_OK;
}

template <class I>
HRESULT NodeObject<I>::replaceChild(IXMLDOMNode* new_child,
                                    IXMLDOMNode* old_child,
                                    IXMLDOMNode** replaced) {
  if (replaced) {
    *replaced = nullptr;
  }
  Node* added = CoreNodeOf(new_child);
  Node* removed = CoreNodeOf(old_child);
  if (!added || !removed) {
    return E_INVALIDARG;
  }
  if (const HRESULT hr = ResultOf(ReplaceChild(node_, added, removed)); FAILED(hr)) {
    return hr;
  }
  return replaced ? ReturnNode(removed, replaced) : S_OK;
}

template <class I>
HRESULT NodeObject<I>::removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) {
  if (removed) {
    *removed = nullptr;
  }
  Node* node = CoreNodeOf(child);
  if (!node) {
    return E_INVALIDARG;
  }
  if (const HRESULT hr = ResultOf(RemoveChild(node_, node)); FAILED(hr)) {
    return hr;
  }
  return removed ? ReturnNode(node, removed) : S_OK;
}

template <class I>
HRESULT NodeObject<I>::appendChild(IXMLDOMNode* new_child, IXMLDOMNode** appended) {
  VARIANT none;
  VariantInit(&none);
  return insertBefore(new_child, none, appended);
}

template <class I>
HRESULT NodeObject<I>::hasChildNodes(VARIANT_BOOL* has_children) {
  if (!has_children) {
    return E_POINTER;
  }
  *has_children = node_->children.empty() ? VARIANT_FALSE : VARIANT_TRUE;
  return node_->children.empty() ? S_FALSE : S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_ownerDocument(IXMLDOMDocument** document) {
  return ReturnNode(node_->type() == NODE_DOCUMENT ? nullptr : node_->document()->root(), document);
}

template <class I>
HRESULT NodeObject<I>::cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) {
  if (!clone) {
    return E_POINTER;
  }
  *clone = nullptr;
  if (node_->type() == NODE_DOCUMENT) {
    IXMLDOMDocument* copy = nullptr;
    if (const HRESULT hr =
            CreateDOMDocument(IXMLDOMDocument::kIid, reinterpret_cast<void**>(&copy));
        FAILED(hr)) {
      return hr;
    }
    Node* copy_node = CoreNodeOf(copy);
    if (deep) {
      CopyDocument(*node_->document(), *copy_node->document());
    }
    *clone = copy;
    return S_OK;
  }
  return ReturnNode(ImportNode(node_->document(), node_, deep != VARIANT_FALSE), clone);
}

template <class I>
HRESULT NodeObject<I>::get_nodeTypeString(BSTR* type) {
  return ReturnText(TypeString(node_->type()), type);
}

template <class I>
HRESULT NodeObject<I>::get_text(BSTR* text) {
  return ReturnText(node_->Text(), text);
}

template <class I>
HRESULT NodeObject<I>::put_text(BSTR text) {
  if (node_->type() == NODE_DOCUMENT || node_->type() == NODE_DOCUMENT_TYPE) {
    return E_FAIL;
  }
  std::string converted;
  if (!TextOf(text, converted)) {
    return E_INVALIDARG;
  }
  node_->SetText(converted);
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_specified(VARIANT_BOOL* specified) {
  if (!specified) {
    return E_POINTER;
  }
  *specified = VARIANT_TRUE;
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_definition(IXMLDOMNode** definition) {
  return ReturnNode(static_cast<Node*>(nullptr), definition);
}

template <class I>
HRESULT NodeObject<I>::get_nodeTypedValue(VARIANT* value) {
  if (node_->type() == NODE_ELEMENT) {
    if (!value) {
      return E_POINTER;
    }
    VariantInit(value);
    value->vt = VT_BSTR;
    return ReturnText(node_->Text(), &value->bstrVal);
  }
  return get_nodeValue(value);
}

template <class I>
HRESULT NodeObject<I>::put_nodeTypedValue(VARIANT value) {
  if (node_->type() != NODE_ELEMENT) {
    return put_nodeValue(value);
  }
  ScopedVariant text;
  if (const HRESULT hr = VariantChangeType(text.Get(), &value, 0, VT_BSTR); FAILED(hr)) {
    return hr;
  }
  return put_text(text->bstrVal);
}

template <class I>
HRESULT NodeObject<I>::get_dataType(VARIANT* type) {
  if (!type) {
    return E_POINTER;
  }
  VariantInit(type);
  type->vt = VT_NULL;
  return S_FALSE;
}

template <class I>
HRESULT NodeObject<I>::put_dataType(BSTR) {
  return E_NOTIMPL;
}

template <class I>
HRESULT NodeObject<I>::get_xml(BSTR* xml) {
  return ReturnText(WriteXml(*node_), xml);
}

template <class I>
HRESULT NodeObject<I>::transformNode(IXMLDOMNode*, BSTR* result) {
  if (result) {
    *result = nullptr;
  }
  return E_NOTIMPL;
}

template <class I>
HRESULT NodeObject<I>::selectNodes(BSTR path, IXMLDOMNodeList** nodes) {
  if (!nodes) {
    return E_POINTER;
  }
  *nodes = nullptr;
  std::vector<Node*> found;
  if (const HRESULT hr = Select(node_, path, &found); FAILED(hr)) {
    return hr;
  }
  return ReturnNodeList(node_->document(), std::move(found), nodes);
}

template <class I>
HRESULT NodeObject<I>::selectSingleNode(BSTR path, IXMLDOMNode** node) {
  if (!node) {
    return E_POINTER;
  }
  *node = nullptr;
  std::vector<Node*> found;
  if (const HRESULT hr = Select(node_, path, &found); FAILED(hr)) {
    return hr;
  }
  return ReturnNode(found.empty() ? nullptr : found.front(), node);
}

template <class I>
HRESULT NodeObject<I>::get_parsed(VARIANT_BOOL* parsed) {
  if (!parsed) {
    return E_POINTER;
  }
  *parsed = VARIANT_TRUE;
  return S_OK;
}

template <class I>
HRESULT NodeObject<I>::get_namespaceURI(BSTR* uri) {
  return ReturnText(node_->namespace_uri, uri);
}

template <class I>
HRESULT NodeObject<I>::get_prefix(BSTR* prefix) {
  return ReturnText(node_->Prefix(), prefix);
}

template <class I>
HRESULT NodeObject<I>::get_baseName(BSTR* name) {
  return ReturnText(node_->BaseName(), name);
}

template <class I>
HRESULT NodeObject<I>::transformNodeToObject(IXMLDOMNode*, VARIANT) {
  return E_NOTIMPL;
}

template class NodeObject<IXMLDOMElement>;
template class NodeObject<IXMLDOMAttribute>;
template class NodeObject<IXMLDOMText>;
template class NodeObject<IXMLDOMCDATASection>;
template class NodeObject<IXMLDOMComment>;
template class NodeObject<IXMLDOMProcessingInstruction>;
template class NodeObject<IXMLDOMDocumentFragment>;
template class NodeObject<IXMLDOMDocumentType>;
template class NodeObject<IXMLDOMDocument>;

}  // namespace win::dom
