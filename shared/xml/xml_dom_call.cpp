#include "shared/xml/xml_dom_call.h"

namespace xml_dom_call {

win::VARIANT CopyResult(win::VARIANT& result) {
  win::VARIANT copy;
  win::VariantInit(&copy);
  const win::HRESULT hr = win::VariantCopy(&copy, &result);
  win::VariantClear(&result);
  if (hr < 0) {
    copy.vt = win::VT_ERROR;
    copy.scode = hr;
  }
  return copy;
}

}  // namespace xml_dom_call
