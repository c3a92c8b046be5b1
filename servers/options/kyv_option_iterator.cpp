#include "servers/options/kyv_option_iterator.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/options/kyv_option.h"
#include "servers/options/kyv_xml_accessor.h"

const win::InterfaceEntry* KYVOptionIterator::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVOptionIterator, win::IUnknown, IKYVOptionIterator>(),
      win::InterfaceEntryOf<KYVOptionIterator, win::IDispatch, IKYVOptionIterator>(),
      win::InterfaceEntryOf<KYVOptionIterator, IKYVOptionIterator>(),
      win::AggregateEntryOf<KYVOptionIterator, win::IMarshal, &KYVOptionIterator::marshaler_>(),
      {}};
  return map;
}

win::HRESULT KYVOptionIterator::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVOptionIterator::FinalRelease() {
  option_ = nullptr;
  link_ = nullptr;
  marshaler_ = nullptr;
}

void KYVOptionIterator::Link(KYVXMLAccessor* accessor, const OptionsIterator& position) {
  accessor_ = accessor;
  link_ = static_cast<IKYVXMLAccessor*>(accessor);
  position_ = position;
  option_ = nullptr;
}

win::HRESULT KYVOptionIterator::IsValid(win::LONG* pbResult) {
  if (!pbResult)
    return win::E_POINTER;
  *pbResult = position_.IsValid() ? 1 : 0;
  return *pbResult ? win::S_OK : win::S_FALSE;
}

win::HRESULT KYVOptionIterator::Increment() {
  if (!position_.IsValid())
    return win::E_ABORT;
  option_ = nullptr;
  position_.Advance();
  return win::S_OK;
}

win::HRESULT KYVOptionIterator::GetObject(win::IUnknown** ppUnknown) {
  if (!ppUnknown || *ppUnknown)
    return win::E_POINTER;
  if (!position_.IsValid())
    return win::E_ABORT;
  if (!option_) {
    win::ComObject<KYVOption>* option = nullptr;
    if (win::FAILED(win::ComObject<KYVOption>::CreateInstance(&option)))
      return win::E_OUTOFMEMORY;
    const win::ComPtr<IKYVOption> held(option);
    const OptionEntry& entry = position_.GetEntry();
    OptionRange range = entry.range;
    bool advanced = false;
    if (accessor_) {
      if (const std::optional<OptionRange> mapped = accessor_->GetRange(entry.name))
        range = *mapped;
      advanced = accessor_->IsGroupAdvanced(entry.group);
    }
    option->Fill(entry, range, advanced, link_.Get());
    option_ = held;
  }
  return option_->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(ppUnknown));
}
