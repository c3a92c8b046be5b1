#include "shared/xml/xml_parser_class.h"

#include "platform/com/runtime.h"
#include "platform/xml/xmldom.h"
#include "shared/xml/xml_dom_error.h"

win::ComPtr<win::IUnknown> CreateParserDocument() {
  win::ComPtr<win::IXMLDOMDocument> document;
  const win::HRESULT hr =
      win::CoCreateInstance(win::CLSID_DOMDocument, nullptr, win::CLSCTX_INPROC_SERVER,
                            win::IXMLDOMDocument::kIid, document.ReleaseAndGetVoidAddressOf());
  if (hr < 0 || !document) {
    RaiseDOMError(hr < 0 ? hr : win::E_FAIL, nullptr, win::IXMLDOMDocument::kIid);
  }
  return win::ComPtr<win::IUnknown>(document.Get());
}
