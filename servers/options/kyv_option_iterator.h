// KYVOptionIterator: a position in the option entries of an accessor's document, handing out one
// KYVOption object per entry.
#ifndef SERVERS_OPTIONS_KYV_OPTION_ITERATOR_H_
#define SERVERS_OPTIONS_KYV_OPTION_ITERATOR_H_

#include "platform/com/com_object.h"
#include "servers/options/kyv_xml_access_interfaces.h"
#include "servers/options/options_iterator.h"

class KYVXMLAccessor;

class KYVOptionIterator : public win::ComObjectRoot, public win::DispatchImpl<IKYVOptionIterator> {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();
  void FinalRelease();

  // Links the iterator to the accessor (kept alive through the link) at `position`.
  void Link(KYVXMLAccessor* accessor, const OptionsIterator& position);

  win::HRESULT IsValid(win::LONG* pbResult) override;
  win::HRESULT Increment() override;
  win::HRESULT GetObject(win::IUnknown** ppUnknown) override;

 private:
  win::ComPtr<IKYVXMLAccessor> link_;
  KYVXMLAccessor* accessor_ = nullptr;
  OptionsIterator position_;
  win::ComPtr<IKYVOption> option_;
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // SERVERS_OPTIONS_KYV_OPTION_ITERATOR_H_
