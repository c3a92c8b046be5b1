#include "platform/com/com_error.h"

#include <cstdio>

#include "platform/win/codepage.h"

namespace win {
namespace {

std::u16string Text(IErrorInfo* info, HRESULT (IErrorInfo::*get)(BSTR*)) {
  if (!info)
    return {};
  UniqueBstr text;
  if (FAILED((info->*get)(text.ReleaseAndGetAddressOf())))
    return {};
  return std::u16string(text.View());
}

}  // namespace

_com_error::_com_error(HRESULT hr, IErrorInfo* info) : hr_(hr), info_(info) {
  message_ = ErrorMessage();
}

WORD _com_error::WCode() const {
  constexpr HRESULT kFirst = static_cast<HRESULT>(0x80040200u);
  constexpr HRESULT kLast = static_cast<HRESULT>(0x8004FFFFu);
  return hr_ >= kFirst && hr_ <= kLast ? static_cast<WORD>(hr_ - kFirst) : 0;
}

IErrorInfo* _com_error::ErrorInfo() const {
  IErrorInfo* info = nullptr;
  info_.CopyTo(&info);
  return info;
}

std::u16string _com_error::Description() const {
  return Text(info_.Get(), &IErrorInfo::GetDescription);
}

std::u16string _com_error::Source() const {
  return Text(info_.Get(), &IErrorInfo::GetSource);
}

GUID _com_error::Guid() const {
  GUID guid = GUID_NULL;
  if (info_)
    info_->GetGUID(&guid);
  return guid;
}

std::string _com_error::ErrorMessage() const {
  std::u16string description = Description();
  if (!description.empty()) {
    if (auto ansi = WideToAnsi(description))
      return *ansi;
  }
  char text[48];
  if (WCode() != 0)
    std::snprintf(text, sizeof text, "IDispatch error #%u", static_cast<unsigned>(WCode()));
  else
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
  return text;
}

void _com_issue_error(HRESULT hr) {
  throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid) {
  ComPtr<IErrorInfo> info;
  if (object) {
    ComPtr<ISupportErrorInfo> support;
    if (SUCCEEDED(object->QueryInterface(uuidof<ISupportErrorInfo>(),
                                         support.ReleaseAndGetVoidAddressOf())) &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK) {
      GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    }
  }
  throw _com_error(hr, info.Get());
}

}  // namespace win
