#include "shared/xml/xml_dom_document.h"

#include "shared/xml/xml_dom_call.h"
#include "shared/xml/xml_dom_character_data.h"
#include "shared/xml/xml_dom_element.h"
#include "shared/xml/xml_dom_objects.h"
#include "shared/xml/xml_dom_other_nodes.h"
#include "shared/xml/xml_parser_class.h"

using xml_dom_call::IsTrue;
using xml_dom_call::Wrap;

namespace {

// `pointer` when it is a document; else a new empty document.
win::ComPtr<win::IUnknown> DocumentOrNew(win::IUnknown* pointer) {
  win::ComPtr<win::IXMLDOMDocument> document;
  if (pointer && pointer->QueryInterface(document.ReleaseAndGetAddressOf()) >= 0 && document) {
    return win::ComPtr<win::IUnknown>(pointer);
  }
  return CreateParserDocument();
}

win::VARIANT_BOOL Flag(bool value) {
  return value ? win::VARIANT_TRUE : win::VARIANT_FALSE;
}

}  // namespace

XMLDOMDocument::XMLDOMDocument() : XMLDOMDocument(nullptr) {}

XMLDOMDocument::XMLDOMDocument(win::IUnknown* pointer)
    : XMLDOMWrapper(DocumentOrNew(pointer).Get()) {}

XMLDOMDocument& XMLDOMDocument::operator=(win::IXMLDOMDocument* pointer) {
  return *this = XMLDOMDocument(pointer);
}

XMLDOMDocumentType XMLDOMDocument::GetDoctype() const {
  win::IXMLDOMDocumentType* result = nullptr;
  CheckDOMCall(Checked()->get_doctype(&result), Checked());
  return Wrap<XMLDOMDocumentType>(result);
}

XMLDOMImplementation XMLDOMDocument::GetImplementation() const {
  win::IXMLDOMImplementation* result = nullptr;
  CheckDOMCall(Checked()->get_implementation(&result), Checked());
  return Wrap<XMLDOMImplementation>(result);
}

XMLDOMElement XMLDOMDocument::GetDocumentElement() const {
  win::IXMLDOMElement* result = nullptr;
  CheckDOMCall(Checked()->get_documentElement(&result), Checked());
  return Wrap<XMLDOMElement>(result);
}

void XMLDOMDocument::SetDocumentElement(const XMLDOMElement& element) const {
  win::ComPtr<win::IXMLDOMElement> pointer;
  pointer.Attach(element.GetInterface());
  CheckDOMCall(Checked()->putref_documentElement(pointer.Get()), Checked());
}

XMLDOMElement XMLDOMDocument::CreateElement(win::BSTR tag_name) const {
  const win::UniqueBstr owned(tag_name);
  win::IXMLDOMElement* result = nullptr;
  CheckDOMCall(Checked()->createElement(owned.Get(), &result), Checked());
  return Wrap<XMLDOMElement>(result);
}

XMLDOMDocumentFragment XMLDOMDocument::CreateDocumentFragment() const {
  win::IXMLDOMDocumentFragment* result = nullptr;
  CheckDOMCall(Checked()->createDocumentFragment(&result), Checked());
  return Wrap<XMLDOMDocumentFragment>(result);
}

XMLDOMText XMLDOMDocument::CreateTextNode(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  win::IXMLDOMText* result = nullptr;
  CheckDOMCall(Checked()->createTextNode(owned.Get(), &result), Checked());
  return Wrap<XMLDOMText>(result);
}

XMLDOMComment XMLDOMDocument::CreateComment(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  win::IXMLDOMComment* result = nullptr;
  CheckDOMCall(Checked()->createComment(owned.Get(), &result), Checked());
  return Wrap<XMLDOMComment>(result);
}

XMLDOMCDATASection XMLDOMDocument::CreateCDATASection(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  win::IXMLDOMCDATASection* result = nullptr;
  CheckDOMCall(Checked()->createCDATASection(owned.Get(), &result), Checked());
  return Wrap<XMLDOMCDATASection>(result);
}

XMLDOMProcessingInstruction XMLDOMDocument::CreateProcessingInstruction(win::BSTR target,
                                                                        win::BSTR data) const {
  const win::UniqueBstr owned_target(target);
  const win::UniqueBstr owned_data(data);
  win::IXMLDOMProcessingInstruction* result = nullptr;
  CheckDOMCall(
      Checked()->createProcessingInstruction(owned_target.Get(), owned_data.Get(), &result),
      Checked());
  return Wrap<XMLDOMProcessingInstruction>(result);
}

XMLDOMAttribute XMLDOMDocument::CreateAttribute(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::IXMLDOMAttribute* result = nullptr;
  CheckDOMCall(Checked()->createAttribute(owned.Get(), &result), Checked());
  return Wrap<XMLDOMAttribute>(result);
}

XMLDOMEntityReference XMLDOMDocument::CreateEntityReference(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::IXMLDOMEntityReference* result = nullptr;
  CheckDOMCall(Checked()->createEntityReference(owned.Get(), &result), Checked());
  return Wrap<XMLDOMEntityReference>(result);
}

XMLDOMNodeList XMLDOMDocument::GetElementsByTagName(win::BSTR tag_name) const {
  const win::UniqueBstr owned(tag_name);
  win::IXMLDOMNodeList* result = nullptr;
  CheckDOMCall(Checked()->getElementsByTagName(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNodeList>(result);
}

XMLDOMNode XMLDOMDocument::CreateNode(win::VARIANT type,
                                      win::BSTR name,
                                      win::BSTR namespace_uri) const {
  const win::UniqueBstr owned_name(name);
  const win::UniqueBstr owned_uri(namespace_uri);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->createNode(type, owned_name.Get(), owned_uri.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMDocument::NodeFromID(win::BSTR id) const {
  const win::UniqueBstr owned(id);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->nodeFromID(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

bool XMLDOMDocument::Load(win::VARIANT source) const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->load(source, &result), Checked());
  return IsTrue(result);
}

long XMLDOMDocument::GetReadyState() const {
  win::LONG result = 0;
  CheckDOMCall(Checked()->get_readyState(&result), Checked());
  return result;
}

XMLDOMParseError XMLDOMDocument::GetParseError() const {
  win::IXMLDOMParseError* result = nullptr;
  CheckDOMCall(Checked()->get_parseError(&result), Checked());
  return Wrap<XMLDOMParseError>(result);
}

win::BSTR XMLDOMDocument::GetUrl() const {
  win::BSTR result = nullptr;
  CheckDOMCall(Checked()->get_url(&result), Checked());
  return result;
}

bool XMLDOMDocument::GetAsync() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_async(&result), Checked());
  return IsTrue(result);
}

void XMLDOMDocument::SetAsync(bool async) const {
  CheckDOMCall(Checked()->put_async(Flag(async)), Checked());
}

void XMLDOMDocument::Abort() const {
  CheckDOMCall(Checked()->abort(), Checked());
}

bool XMLDOMDocument::LoadXML(win::BSTR text) const {
  const win::UniqueBstr owned(text);
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->loadXML(owned.Get(), &result), Checked());
  return IsTrue(result);
}

void XMLDOMDocument::Save(win::VARIANT destination) const {
  CheckDOMCall(Checked()->save(destination), Checked());
}

bool XMLDOMDocument::GetValidateOnParse() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_validateOnParse(&result), Checked());
  return IsTrue(result);
}

void XMLDOMDocument::SetValidateOnParse(bool validate) const {
  CheckDOMCall(Checked()->put_validateOnParse(Flag(validate)), Checked());
}

bool XMLDOMDocument::GetResolveExternals() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_resolveExternals(&result), Checked());
  return IsTrue(result);
}

void XMLDOMDocument::SetResolveExternals(bool resolve) const {
  CheckDOMCall(Checked()->put_resolveExternals(Flag(resolve)), Checked());
}

bool XMLDOMDocument::GetPreserveWhiteSpace() const {
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->get_preserveWhiteSpace(&result), Checked());
  return IsTrue(result);
}

void XMLDOMDocument::SetPreserveWhiteSpace(bool preserve) const {
  CheckDOMCall(Checked()->put_preserveWhiteSpace(Flag(preserve)), Checked());
}
