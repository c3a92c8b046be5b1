#include "shared/xml/xml_dom_error.h"

void RaiseDOMError(win::HRESULT hr, win::IUnknown* called, win::REFIID iid) {
  if (!called) {
    win::_com_issue_error(hr);
  }
  win::_com_issue_errorex(hr, called, iid);
}
