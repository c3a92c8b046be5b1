// The XML document object model's interfaces, in member order, and the class identifier of the
// document class. Properties are read by get_ and written by put_ (putref_ for an object).
// Absent objects (no first child, no attribute of that name) come back null with S_FALSE.
#ifndef PLATFORM_XML_XMLDOM_H_
#define PLATFORM_XML_XMLDOM_H_

#include "platform/com/dispatch.h"
#include "platform/xml/dom_node_type.h"

namespace win {

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMDocumentType;
struct IXMLDOMImplementation;
struct IXMLDOMElement;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMCDATASection;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMAttribute;
struct IXMLDOMEntityReference;
struct IXMLDOMParseError;

// The document class, version-independent.
inline constexpr CLSID CLSID_DOMDocument = MakeGuid("F6D90F11-9C73-11D3-B32E-00C04F990BB4");

struct IXMLDOMNode : IDispatch {
  static constexpr IID kIid = MakeGuid("2933BF80-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  virtual HRESULT put_nodeValue(VARIANT value) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  virtual HRESULT insertBefore(IXMLDOMNode* new_child,
                               VARIANT reference_child,
                               IXMLDOMNode** inserted) = 0;
  virtual HRESULT replaceChild(IXMLDOMNode* new_child,
                               IXMLDOMNode* old_child,
                               IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  virtual HRESULT appendChild(IXMLDOMNode* new_child, IXMLDOMNode** appended) = 0;
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has_children) = 0;
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT get_nodeTypeString(BSTR* type) = 0;
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  virtual HRESULT get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT get_definition(IXMLDOMNode** definition) = 0;
  virtual HRESULT get_nodeTypedValue(VARIANT* value) = 0;
  virtual HRESULT put_nodeTypedValue(VARIANT value) = 0;
  virtual HRESULT get_dataType(VARIANT* type) = 0;
  virtual HRESULT put_dataType(BSTR type) = 0;
  virtual HRESULT get_xml(BSTR* xml) = 0;
  virtual HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* result) = 0;
  virtual HRESULT selectNodes(BSTR path, IXMLDOMNodeList** nodes) = 0;
  virtual HRESULT selectSingleNode(BSTR path, IXMLDOMNode** node) = 0;
  virtual HRESULT get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_prefix(BSTR* prefix) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;
  virtual HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IDispatch {
  static constexpr IID kIid = MakeGuid("2933BF82-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IDispatch {
  static constexpr IID kIid = MakeGuid("2933BF83-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** node) = 0;
  virtual HRESULT setNamedItem(IXMLDOMNode* node, IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT getQualifiedItem(BSTR base_name, BSTR namespace_uri, IXMLDOMNode** node) = 0;
  virtual HRESULT removeQualifiedItem(BSTR base_name,
                                      BSTR namespace_uri,
                                      IXMLDOMNode** removed) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF81-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_doctype(IXMLDOMDocumentType** doctype) = 0;
  virtual HRESULT get_implementation(IXMLDOMImplementation** implementation) = 0;
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
  virtual HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) = 0;
  virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT createTextNode(BSTR data, IXMLDOMText** text) = 0;
  virtual HRESULT createComment(BSTR data, IXMLDOMComment** comment) = 0;
  virtual HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) = 0;
  virtual HRESULT createProcessingInstruction(BSTR target,
                                              BSTR data,
                                              IXMLDOMProcessingInstruction** instruction) = 0;
  virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT createEntityReference(BSTR name, IXMLDOMEntityReference** reference) = 0;
  virtual HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespace_uri, IXMLDOMNode** node) = 0;
  virtual HRESULT nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT get_readyState(LONG* state) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT save(VARIANT destination) = 0;
  virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT put_ontransformnode(VARIANT handler) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF85-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(VARIANT* value) = 0;
  virtual HRESULT put_value(VARIANT value) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF86-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_tagName(BSTR* name) = 0;
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT removeAttribute(BSTR name) = 0;
  virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) = 0;
  virtual HRESULT removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) = 0;
  virtual HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT normalize() = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMCharacterData : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF84-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_data(BSTR* data) = 0;
  virtual HRESULT put_data(BSTR data) = 0;
  virtual HRESULT substringData(LONG offset, LONG count, BSTR* data) = 0;
  virtual HRESULT appendData(BSTR data) = 0;
  virtual HRESULT insertData(LONG offset, BSTR data) = 0;
  virtual HRESULT deleteData(LONG offset, LONG count) = 0;
  virtual HRESULT replaceData(LONG offset, LONG count, BSTR data) = 0;

 protected:
  ~IXMLDOMCharacterData() = default;
};

struct IXMLDOMText : IXMLDOMCharacterData {
  static constexpr IID kIid = MakeGuid("2933BF87-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT splitText(LONG offset, IXMLDOMText** rest) = 0;

 protected:
  ~IXMLDOMText() = default;
};

struct IXMLDOMComment : IXMLDOMCharacterData {
  static constexpr IID kIid = MakeGuid("2933BF88-7B36-11D2-B20E-00C04F983E60");

 protected:
  ~IXMLDOMComment() = default;
};

struct IXMLDOMCDATASection : IXMLDOMText {
  static constexpr IID kIid = MakeGuid("2933BF8A-7B36-11D2-B20E-00C04F983E60");

 protected:
  ~IXMLDOMCDATASection() = default;
};

struct IXMLDOMProcessingInstruction : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF89-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_target(BSTR* target) = 0;
  virtual HRESULT get_data(BSTR* data) = 0;
  virtual HRESULT put_data(BSTR data) = 0;

 protected:
  ~IXMLDOMProcessingInstruction() = default;
};

struct IXMLDOMDocumentFragment : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("3EFAA413-272F-11D2-836F-0000F87A7782");

 protected:
  ~IXMLDOMDocumentFragment() = default;
};

struct IXMLDOMDocumentType : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF8B-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_entities(IXMLDOMNamedNodeMap** entities) = 0;
  virtual HRESULT get_notations(IXMLDOMNamedNodeMap** notations) = 0;

 protected:
  ~IXMLDOMDocumentType() = default;
};

struct IXMLDOMEntityReference : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF8E-7B36-11D2-B20E-00C04F983E60");

 protected:
  ~IXMLDOMEntityReference() = default;
};

struct IXMLDOMEntity : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF8D-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_publicId(VARIANT* id) = 0;
  virtual HRESULT get_systemId(VARIANT* id) = 0;
  virtual HRESULT get_notationName(BSTR* name) = 0;

 protected:
  ~IXMLDOMEntity() = default;
};

struct IXMLDOMNotation : IXMLDOMNode {
  static constexpr IID kIid = MakeGuid("2933BF8C-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT get_publicId(VARIANT* id) = 0;
  virtual HRESULT get_systemId(VARIANT* id) = 0;

 protected:
  ~IXMLDOMNotation() = default;
};

struct IXMLDOMImplementation : IDispatch {
  static constexpr IID kIid = MakeGuid("2933BF8F-7B36-11D2-B20E-00C04F983E60");

  virtual HRESULT hasFeature(BSTR feature, BSTR version, VARIANT_BOOL* has_feature) = 0;

 protected:
  ~IXMLDOMImplementation() = default;
};

struct IXMLDOMParseError : IDispatch {
  static constexpr IID kIid = MakeGuid("3EFAA426-272F-11D2-836F-0000F87A7782");

  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_srcText(BSTR* text) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* position) = 0;
  virtual HRESULT get_filepos(LONG* position) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

// A new empty document of our DOM, asked for `iid`; what the class's factory gives.
HRESULT CreateDOMDocument(REFIID iid, void** object);

// The class factory of CLSID_DOMDocument (a new reference).
HRESULT GetDOMDocumentClassObject(REFIID iid, void** object);

}  // namespace win

#endif  // PLATFORM_XML_XMLDOM_H_
