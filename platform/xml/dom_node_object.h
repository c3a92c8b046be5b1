// NodeObject<I>: the members of IXMLDOMNode (and IUnknown, IDispatch) for an interface object
// whose own interface I derives from it. References count on the node's document.
#ifndef PLATFORM_XML_DOM_NODE_OBJECT_H_
#define PLATFORM_XML_DOM_NODE_OBJECT_H_

#include "platform/xml/dom_com_support.h"

namespace win::dom {

template <class I>
class NodeObject : public I, public DomPeer {
 public:
  explicit NodeObject(Node* node) : node_(node) {}

  IXMLDOMNode* AsNode() override { return this; }
  Node* CoreNode() override { return node_; }

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  HRESULT Invoke(DISPID id,
                 REFIID iid,
                 LCID locale,
                 WORD flags,
                 DISPPARAMS* params,
                 VARIANT* result,
                 EXCEPINFO* exception,
                 UINT* argument_error) override;

  HRESULT get_nodeName(BSTR* name) override;
  HRESULT get_nodeValue(VARIANT* value) override;
  HRESULT put_nodeValue(VARIANT value) override;
  HRESULT get_nodeType(DOMNodeType* type) override;
  HRESULT get_parentNode(IXMLDOMNode** parent) override;
  HRESULT get_childNodes(IXMLDOMNodeList** children) override;
  HRESULT get_firstChild(IXMLDOMNode** child) override;
  HRESULT get_lastChild(IXMLDOMNode** child) override;
  HRESULT get_previousSibling(IXMLDOMNode** sibling) override;
  HRESULT get_nextSibling(IXMLDOMNode** sibling) override;
  HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override;
  HRESULT insertBefore(IXMLDOMNode* new_child,
                       VARIANT reference_child,
                       IXMLDOMNode** inserted) override;
  HRESULT replaceChild(IXMLDOMNode* new_child,
                       IXMLDOMNode* old_child,
                       IXMLDOMNode** replaced) override;
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) override;
  HRESULT appendChild(IXMLDOMNode* new_child, IXMLDOMNode** appended) override;
  HRESULT hasChildNodes(VARIANT_BOOL* has_children) override;
  HRESULT get_ownerDocument(IXMLDOMDocument** document) override;
  HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) override;
  HRESULT get_nodeTypeString(BSTR* type) override;
  HRESULT get_text(BSTR* text) override;
  HRESULT put_text(BSTR text) override;
  HRESULT get_specified(VARIANT_BOOL* specified) override;
  HRESULT get_definition(IXMLDOMNode** definition) override;
  HRESULT get_nodeTypedValue(VARIANT* value) override;
  HRESULT put_nodeTypedValue(VARIANT value) override;
  HRESULT get_dataType(VARIANT* type) override;
  HRESULT put_dataType(BSTR type) override;
  HRESULT get_xml(BSTR* xml) override;
  HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* result) override;
  HRESULT selectNodes(BSTR path, IXMLDOMNodeList** nodes) override;
  HRESULT selectSingleNode(BSTR path, IXMLDOMNode** node) override;
  HRESULT get_parsed(VARIANT_BOOL* parsed) override;
  HRESULT get_namespaceURI(BSTR* uri) override;
  HRESULT get_prefix(BSTR* prefix) override;
  HRESULT get_baseName(BSTR* name) override;
  HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) override;

 protected:
  // The interfaces of the concrete class beyond IUnknown, IDispatch and IXMLDOMNode.
  virtual void* FindInterface(REFIID iid) = 0;

  Node* node_;
};

extern template class NodeObject<IXMLDOMElement>;
extern template class NodeObject<IXMLDOMAttribute>;
extern template class NodeObject<IXMLDOMText>;
extern template class NodeObject<IXMLDOMCDATASection>;
extern template class NodeObject<IXMLDOMComment>;
extern template class NodeObject<IXMLDOMProcessingInstruction>;
extern template class NodeObject<IXMLDOMDocumentFragment>;
extern template class NodeObject<IXMLDOMDocumentType>;
extern template class NodeObject<IXMLDOMDocument>;

}  // namespace win::dom

#endif  // PLATFORM_XML_DOM_NODE_OBJECT_H_
