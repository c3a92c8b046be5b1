// ControlXMLEntry: a control's side of ITalvoraXML. A request runs through the control's binding
// (its static and own registries) with a new status; what the control does not take goes to its
// translator or gets the unhandled fault. While the control waits for answers of its own, that
// many more calls are let in.
#ifndef CONTROLS_REQUEST_CONTROL_XML_ENTRY_H_
#define CONTROLS_REQUEST_CONTROL_XML_ENTRY_H_

#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"

namespace XMLControl {

class XMLControlBase;

class ControlXMLEntry : public TTalvoraXMLImpl<SOAPFaultResponsePolicy<ITalvoraXML>> {
 protected:
  ~ControlXMLEntry() override;

  // The binding requests run through; none until the control's window exists.
  void BindXMLControl(XMLControlBase* binding) { binding_ = binding; }

  // A request holding a character the code page cannot hold, addressed to the control, is
  // refused with fault 1113 (ERROR_NO_UNICODE_TRANSLATION): converted, it would name another
  // item.
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML* receiver, bool* handled) override;
  // The binding's nesting count.
  win::LONG GetMaxNesting() const override;
  // A different translator also goes to the binding.
  win::HRESULT SetTranslator(ITalvoraXML* translator) override;

 private:
  bool RefuseUntranslatable(win::BSTR xml, ITalvoraXML* receiver);

  XMLControlBase* binding_ = nullptr;
};

}  // namespace XMLControl

#endif  // CONTROLS_REQUEST_CONTROL_XML_ENTRY_H_
