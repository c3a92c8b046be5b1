#include "servers/options/kyv_option.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "servers/options/options_iterator.h"
#include "servers/options/options_text.h"

const win::InterfaceEntry* KYVOption::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVOption, win::IUnknown, IKYVOption>(),
      win::InterfaceEntryOf<KYVOption, win::IDispatch, IKYVOption>(),
      win::InterfaceEntryOf<KYVOption, IKYVOption>(),
      win::AggregateEntryOf<KYVOption, win::IMarshal, &KYVOption::marshaler_>(),
      {}};
  return map;
}

win::HRESULT KYVOption::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVOption::FinalRelease() {
  link_ = nullptr;
  marshaler_ = nullptr;
}

void KYVOption::Fill(const OptionEntry& entry,
                     const OptionRange& range,
                     bool advanced,
                     IKYVXMLAccessor* accessor) {
  name_ = entry.name;
  display_name_ = entry.display_name;
  group_ = entry.group;
  advanced_ = advanced;
  link_ = accessor;
  win::VARIANT* value = value_.Receive();
  if (const auto* number = std::get_if<std::int32_t>(&entry.value)) {
    value->vt = win::VT_I4;
    value->lVal = *number;
    range_ = range;
  } else if (const auto* flag = std::get_if<bool>(&entry.value)) {
    value->vt = win::VT_BOOL;
    value->boolVal = *flag ? win::VARIANT_TRUE : win::VARIANT_FALSE;
  } else if (const auto* text = std::get_if<std::string>(&entry.value)) {
    value->vt = win::VT_BSTR;
    value->bstrVal = win::AnsiToBstr(*text);
  }
}

win::HRESULT KYVOption::GetName(win::BSTR* pbstrName) {
  return CopyOut(name_, pbstrName);
}

win::HRESULT KYVOption::GetDisplayName(win::BSTR* pbstrDisplayName) {
  return CopyOut(display_name_, pbstrDisplayName);
}

win::HRESULT KYVOption::GetGroup(win::BSTR* pbstrGroup) {
  return CopyOut(group_, pbstrGroup);
}

win::HRESULT KYVOption::GetValue(win::VARIANT* pvtValue) {
  if (!pvtValue)
    return win::E_POINTER;
  return win::VariantCopy(pvtValue, value_.Get());
}

win::HRESULT KYVOption::GetIntRange(win::LONG* plMin, win::LONG* plMax, win::LONG* pbResult) {
  if (!plMin || !plMax || !pbResult)
    return win::E_POINTER;
  if (value_->vt != win::VT_I4) {
    *pbResult = 0;
    return win::S_FALSE;
  }
  *plMin = range_.minimum;
  *plMax = range_.maximum;
  *pbResult = 1;
  return win::S_OK;
}

win::HRESULT KYVOption::SetValue(win::VARIANT vtValue) {
  if ((value_->vt != win::VT_EMPTY || link_) && vtValue.vt != value_->vt)
    return win::E_INVALIDARG;
  win::ScopedVariant stored;
  if (const win::HRESULT hr = win::VariantCopy(stored.Get(), &vtValue); win::FAILED(hr))
    return hr;
  if (link_) {
    const win::UniqueBstr name(win::AnsiToBstr(name_));
    win::HRESULT hr = win::E_FAIL;
    switch (vtValue.vt) {
      case win::VT_I4:
        stored->lVal = range_.Clamp(vtValue.lVal);
        hr = link_->SetIntOption(name.Get(), stored->lVal);
        break;
      case win::VT_BSTR:
        hr = link_->SetStringOption(name.Get(), vtValue.bstrVal);
        break;
      case win::VT_BOOL:
        hr = link_->SetBoolOption(name.Get(), vtValue.boolVal);
        break;
      default:
        break;
    }
    if (win::FAILED(hr))
      return hr;
  }
  win::VariantClear(value_.Get());
  *value_.Get() = *stored.Get();
  win::VariantInit(stored.Get());
  return win::S_OK;
}

win::HRESULT KYVOption::IsAdvanced(win::LONG* pbAdvanced) {
  if (!pbAdvanced)
    return win::E_POINTER;
  *pbAdvanced = advanced_ ? 1 : 0;
  return win::S_OK;
}
