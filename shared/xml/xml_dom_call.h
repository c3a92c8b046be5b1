// Helpers of the wrapper implementations: results of DOM calls handed back as the layer hands
// them (new wrappers, BSTRs and VARIANTs the caller owns) and failures raised.
#ifndef SHARED_XML_XML_DOM_CALL_H_
#define SHARED_XML_XML_DOM_CALL_H_

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "shared/xml/xml_dom_error.h"

namespace xml_dom_call {

// A wrapper over an interface result, taking over the reference the DOM returned.
template <class Wrapper, class I>
Wrapper Wrap(I* result) {
  Wrapper wrapper(result);
  if (result) {
    result->Release();
  }
  return wrapper;
}

// A copy of a VARIANT result (the DOM's own is cleared); VT_ERROR with the HRESULT when the copy
// fails.
win::VARIANT CopyResult(win::VARIANT& result);

inline bool IsTrue(win::VARIANT_BOOL value) {
  return value != 0;
}

// The results of property getters of `object`, a failure raised.
template <class I, class Getter>
long GetNumber(I* object, Getter getter) {
  win::LONG result = 0;
  CheckDOMCall((object->*getter)(&result), object);
  return result;
}

template <class I, class Getter>
win::BSTR GetString(I* object, Getter getter) {
  win::BSTR result = nullptr;
  CheckDOMCall((object->*getter)(&result), object);
  return result;
}

template <class I, class Getter>
win::VARIANT GetVariant(I* object, Getter getter) {
  win::VARIANT result;
  win::VariantInit(&result);
  CheckDOMCall((object->*getter)(&result), object);
  return CopyResult(result);
}

}  // namespace xml_dom_call

#endif  // SHARED_XML_XML_DOM_CALL_H_
