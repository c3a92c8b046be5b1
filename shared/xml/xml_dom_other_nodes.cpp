#include "shared/xml/xml_dom_other_nodes.h"

#include "shared/xml/xml_dom_call.h"

using xml_dom_call::GetString;
using xml_dom_call::GetVariant;

win::BSTR XMLDOMDocumentType::GetName() const {
  return GetString(Checked(), &win::IXMLDOMDocumentType::get_name);
}

win::VARIANT XMLDOMEntity::GetPublicId() const {
  return GetVariant(Checked(), &win::IXMLDOMEntity::get_publicId);
}

win::VARIANT XMLDOMEntity::GetSystemId() const {
  return GetVariant(Checked(), &win::IXMLDOMEntity::get_systemId);
}

win::BSTR XMLDOMEntity::GetNotationName() const {
  return GetString(Checked(), &win::IXMLDOMEntity::get_notationName);
}

win::VARIANT XMLDOMNotation::GetPublicId() const {
  return GetVariant(Checked(), &win::IXMLDOMNotation::get_publicId);
}

win::VARIANT XMLDOMNotation::GetSystemId() const {
  return GetVariant(Checked(), &win::IXMLDOMNotation::get_systemId);
}

win::BSTR XMLDOMProcessingInstruction::GetTarget() const {
  return GetString(Checked(), &win::IXMLDOMProcessingInstruction::get_target);
}

win::BSTR XMLDOMProcessingInstruction::GetData() const {
  return GetString(Checked(), &win::IXMLDOMProcessingInstruction::get_data);
}

void XMLDOMProcessingInstruction::SetData(win::BSTR data) const {
  const win::UniqueBstr owned(data);
  CheckDOMCall(Checked()->put_data(owned.Get()), Checked());
}
