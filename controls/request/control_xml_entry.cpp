/*
 * Takes XML requests that arrive as BSTRs and hands them to the bound control as ANSI text. A
 * request that the code page cannot hold never reaches ProcessXML; it is answered with a fault if
 * its method belongs to this control, and otherwise reported as not handled.
 */
#include "controls/request/control_xml_entry.h"

#include <string>

#include "controls/xml/xml_control.h"
#include "platform/com/bstr.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/soap_envelope.h"

namespace XMLControl {
namespace {

// The text with each character the code page cannot hold as '?'; only to read the request's
// method from it.
std::string LossyAnsi(win::BSTR xml) {
  std::string text;
  for (const char16_t c : win::BstrView(xml))
    text += win::WideCharToAnsi(c).value_or('?');
  return text;
}

// Ignores case, so "urn:A" and "urn:a" count as the same namespace.
bool SameNamespace(const std::string& first, const std::string& second) {
  return StringUtility::CompareNoCase(first, second) == 0;
}

}  // namespace

ControlXMLEntry::~ControlXMLEntry() = default;

// S_FALSE is also a success code, so a caller has to compare with S_OK or read *handled to learn
// whether the request was taken.
win::HRESULT ControlXMLEntry::HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) {
  *handled = false;
  if (!binding_)
    return win::S_FALSE;
  const std::optional<std::string> text = win::BstrToAnsi(xml);
  if (!text) {
    *handled = RefuseUntranslatable(xml, receiver);
    return *handled ? win::S_OK : win::S_FALSE;
  }
  const StatusPtr status(new Status(0, 100));
  *handled = binding_->ProcessXML(*text, receiver, status);
  return *handled ? win::S_OK : win::S_FALSE;
}

// Needs a binding, which HandleXML has checked. The lossy text serves to find the method's
// namespace and to build the fault.
bool ControlXMLEntry::RefuseUntranslatable(win::BSTR xml, ITalvoraXML* receiver) {
  SOAPEnvelope request(LossyAnsi(xml));
  if (!request.IsValid())
    return false;
  const std::string method_namespace = request.GetBody().GetMethodNamespace();
  if (!SameNamespace(method_namespace, binding_->GetControlsNamespace()) &&
      !SameNamespace(method_namespace, binding_->GetNamespace()))
    return false;
  // Without a receiver no fault is sent, yet the request still counts as handled.
  if (receiver)
    XMLControlBase::SendFault(receiver, request, win::ERROR_NO_UNICODE_TRANSLATION);
  return true;
}

win::LONG ControlXMLEntry::GetMaxNesting() const {
  return binding_ ? binding_->GetNestingCount() : 1;
}

// Setting the current translator again changes nothing; a new one is stored here first and then
// passed to the binding.
win::HRESULT ControlXMLEntry::SetTranslator(ITalvoraXML* translator) {
  if (translator == GetTranslator().Get())
    return win::S_OK;
  TTalvoraXMLImpl::SetTranslator(translator);
  if (binding_)
    binding_->SetTranslator(translator);
  return win::S_OK;
}

}  // namespace XMLControl
