// ITalvoraXML: how components hand each other XML texts. A caller passes a text and a receiver;
// the component answers by calling the receiver's ProcessXML with the reply.
#ifndef SHARED_REQUEST_TALVORA_XML_INTERFACE_H_
#define SHARED_REQUEST_TALVORA_XML_INTERFACE_H_

#include <span>

#include "platform/com/dispatch_impl.h"

struct ITalvoraXML : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("3B3FD89D-91D8-4756-8FFE-C377FE091F09");

  // E_POINTER for a null out pointer or one already holding an interface; S_FALSE when none.
  virtual win::HRESULT get_Translator(ITalvoraXML** translator) = 0;
  // Null clears the translator.
  virtual win::HRESULT put_Translator(ITalvoraXML* translator) = 0;
  // The receiver spelling is the interface's own.
  virtual win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* piXmlReciever) = 0;

  static std::span<const win::DispatchMember<ITalvoraXML>> DispatchMembers() {
    static const win::DispatchMember<ITalvoraXML> members[] = {
        win::PropertyGet<&ITalvoraXML::get_Translator>(1, "Translator"),
        win::PropertyPut<&ITalvoraXML::put_Translator>(1, "Translator"),
        win::Method<&ITalvoraXML::ProcessXML>(2, "ProcessXML"),
    };
    return members;
  }

 protected:
  ~ITalvoraXML() = default;
};

#endif  // SHARED_REQUEST_TALVORA_XML_INTERFACE_H_
