#include "shared/errors/bstr_utility.h"

#include <string_view>

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"

win::BSTR ToBstr(const char* text) {
  return win::AnsiToBstr(text ? std::string_view(text) : std::string_view());
}

win::HRESULT CopyToBstr(const char* text, win::BSTR* out) {
  if (!out)
    return win::E_POINTER;
  *out = ToBstr(text);
  return win::S_OK;
}

win::BSTR LoadBstr(win::UINT id) {
  const std::optional<std::string> text = win::LoadStringText(mfc::AfxGetResourceHandle(), id);
  return win::AnsiToBstr(text ? std::string_view(*text) : std::string_view());
}

win::HRESULT CopyWideToBstr(const win::OLECHAR* text, win::BSTR* out) {
  if (!out)
    return win::E_POINTER;
  *out = win::SysAllocString(text);
  return win::S_OK;
}

std::optional<std::string> TakeBstr(win::BSTR& bstr) {
  std::optional<std::string> text = win::BstrToAnsi(bstr);
  win::SysFreeString(bstr);
  bstr = nullptr;
  return text;
}

win::HRESULT CopyLongToOut(win::LONG value, win::LONG* out) {
  if (!out)
    return win::E_POINTER;
  *out = value;
  return win::S_OK;
}

win::HRESULT CopyBoolToOut(bool value, win::BOOL* out) {
  if (!out)
    return win::E_POINTER;
  *out = value ? 1 : 0;
  return value ? win::S_OK : win::S_FALSE;
}
