// Creation of a new document of the XML parser's class (CLSID_DOMDocument).
#ifndef SHARED_XML_XML_PARSER_CLASS_H_
#define SHARED_XML_XML_PARSER_CLASS_H_

#include "platform/com/com_ptr.h"

// A new empty document; raises win::_com_error with the creation's HRESULT when the class cannot be
// created.
win::ComPtr<win::IUnknown> CreateParserDocument();

#endif  // SHARED_XML_XML_PARSER_CLASS_H_
