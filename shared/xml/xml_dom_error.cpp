#include "shared/xml/xml_dom_error.h"

const char* XMLDOMError::what() const noexcept {
  return "XML DOM call failed";
}

void RaiseDOMError(win::HRESULT hr, win::IUnknown*, win::REFIID) {
  throw XMLDOMError(hr);
}
