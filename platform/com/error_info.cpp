#include "platform/com/error_info.h"

#include <string>

#include "platform/com/com_object.h"

namespace win {
namespace {

class ErrorObject : public ComObjectRoot, public IErrorInfo, public ICreateErrorInfo {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<ErrorObject, IUnknown, IErrorInfo>(),
                                         InterfaceEntryOf<ErrorObject, IErrorInfo>(),
                                         InterfaceEntryOf<ErrorObject, ICreateErrorInfo>(),
                                         {}};
    return map;
  }
  static constexpr bool kAggregatable = false;
  static constexpr bool kLocksModule = false;

  HRESULT GetGUID(GUID* guid) override {
    if (!guid)
      return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
  HRESULT GetHelpFile(BSTR* help_file) override { return Copy(help_file_, help_file); }
  HRESULT GetHelpContext(DWORD* help_context) override {
    if (!help_context)
      return E_INVALIDARG;
    *help_context = help_context_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return Set(source, source_); }
  HRESULT SetDescription(LPOLESTR description) override { return Set(description, description_); }
  HRESULT SetHelpFile(LPOLESTR help_file) override { return Set(help_file, help_file_); }
  HRESULT SetHelpContext(DWORD help_context) override {
    help_context_ = help_context;
    return S_OK;
  }

 private:
  static HRESULT Copy(const std::u16string& text, BSTR* out) {
    if (!out)
      return E_INVALIDARG;
    *out = WideToBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  static HRESULT Set(LPOLESTR text, std::u16string& field) {
    field = text ? std::u16string(text) : std::u16string();
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  std::u16string source_;
  std::u16string description_;
  std::u16string help_file_;
  DWORD help_context_ = 0;
};

// The calling thread's error object; released when the thread ends.
thread_local ComPtr<IErrorInfo> thread_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (!info)
    return E_INVALIDARG;
  return CreateComObject<ErrorObject>(info);
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0)
    return E_INVALIDARG;
  thread_error = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (reserved != 0 || !info)
    return E_INVALIDARG;
  *info = thread_error.Detach();
  return *info ? S_OK : S_FALSE;
}

HRESULT ReportComError(HRESULT hr,
                       std::u16string_view description,
                       std::u16string_view source,
                       REFGUID iid) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf())))
    return hr;
  std::u16string description_text(description);
  std::u16string source_text(source);
  create->SetGUID(iid);
  create->SetDescription(description_text.data());
  create->SetSource(source_text.data());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(&info)))
    SetErrorInfo(0, info.Get());
  return hr;
}

}  // namespace win
