#include "shared/xml/xml_dom_objects.h"

#include "shared/xml/xml_dom_call.h"

using xml_dom_call::GetNumber;
using xml_dom_call::GetString;
using xml_dom_call::IsTrue;
using xml_dom_call::Wrap;

XMLDOMNode XMLDOMNamedNodeMap::GetNamedItem(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->getNamedItem(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNamedNodeMap::SetNamedItem(const XMLDOMNode& node) const {
  win::ComPtr<win::IXMLDOMNode> pointer;
  pointer.Attach(node.GetInterface());
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->setNamedItem(pointer.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNamedNodeMap::RemoveNamedItem(win::BSTR name) const {
  const win::UniqueBstr owned(name);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->removeNamedItem(owned.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNamedNodeMap::GetItem(long index) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_item(static_cast<win::LONG>(index), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

long XMLDOMNamedNodeMap::GetLength() const {
  return GetNumber(Checked(), &win::IXMLDOMNamedNodeMap::get_length);
}

XMLDOMNode XMLDOMNamedNodeMap::GetQualifiedItem(win::BSTR base_name,
                                                win::BSTR namespace_uri) const {
  const win::UniqueBstr owned_name(base_name);
  const win::UniqueBstr owned_uri(namespace_uri);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->getQualifiedItem(owned_name.Get(), owned_uri.Get(), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNamedNodeMap::RemoveQualifiedItem(win::BSTR base_name,
                                                   win::BSTR namespace_uri) const {
  const win::UniqueBstr owned_name(base_name);
  const win::UniqueBstr owned_uri(namespace_uri);
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->removeQualifiedItem(owned_name.Get(), owned_uri.Get(), &result),
               Checked());
  return Wrap<XMLDOMNode>(result);
}

XMLDOMNode XMLDOMNamedNodeMap::NextNode() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->nextNode(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

void XMLDOMNamedNodeMap::Reset() const {
  CheckDOMCall(Checked()->reset(), Checked());
}

XMLDOMNode XMLDOMNodeList::GetItem(long index) const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->get_item(static_cast<win::LONG>(index), &result), Checked());
  return Wrap<XMLDOMNode>(result);
}

long XMLDOMNodeList::GetLength() const {
  return GetNumber(Checked(), &win::IXMLDOMNodeList::get_length);
}

XMLDOMNode XMLDOMNodeList::NextNode() const {
  win::IXMLDOMNode* result = nullptr;
  CheckDOMCall(Checked()->nextNode(&result), Checked());
  return Wrap<XMLDOMNode>(result);
}

void XMLDOMNodeList::Reset() const {
  CheckDOMCall(Checked()->reset(), Checked());
}

long XMLDOMParseError::GetErrorCode() const {
  return GetNumber(Checked(), &win::IXMLDOMParseError::get_errorCode);
}

win::BSTR XMLDOMParseError::GetUrl() const {
  return GetString(Checked(), &win::IXMLDOMParseError::get_url);
}

win::BSTR XMLDOMParseError::GetReason() const {
  return GetString(Checked(), &win::IXMLDOMParseError::get_reason);
}

win::BSTR XMLDOMParseError::GetSrcText() const {
  return GetString(Checked(), &win::IXMLDOMParseError::get_srcText);
}

long XMLDOMParseError::GetLine() const {
  return GetNumber(Checked(), &win::IXMLDOMParseError::get_line);
}

long XMLDOMParseError::GetLinepos() const {
  return GetNumber(Checked(), &win::IXMLDOMParseError::get_linepos);
}

long XMLDOMParseError::GetFilepos() const {
  return GetNumber(Checked(), &win::IXMLDOMParseError::get_filepos);
}

bool XMLDOMImplementation::HasFeature(win::BSTR feature, win::BSTR version) const {
  const win::UniqueBstr owned_feature(feature);
  const win::UniqueBstr owned_version(version);
  win::VARIANT_BOOL result = win::VARIANT_FALSE;
  CheckDOMCall(Checked()->hasFeature(owned_feature.Get(), owned_version.Get(), &result), Checked());
  return IsTrue(result);
}
