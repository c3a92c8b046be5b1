// How the XML document layer reports a failed DOM call: the platform's COM error (_com_error),
// carrying the HRESULT and the error information of the interface that was called.
#ifndef SHARED_XML_XML_DOM_ERROR_H_
#define SHARED_XML_XML_DOM_ERROR_H_

#include "platform/com/com_error.h"
#include "platform/com/unknown.h"

// Raises the error of a failed call of `called` through interface `iid`.
[[noreturn]] void RaiseDOMError(win::HRESULT hr, win::IUnknown* called, win::REFIID iid);

// Raises when `hr` is a failure; success codes other than S_OK are no failures.
template <class Interface>
void CheckDOMCall(win::HRESULT hr, Interface* called) {
  if (hr < 0) {
    RaiseDOMError(hr, called, win::uuidof<Interface>());
  }
}

#endif  // SHARED_XML_XML_DOM_ERROR_H_
