// Texts of the SOAP classes: DOM strings as ANSI texts.
#ifndef SHARED_XML_SOAP_TEXT_H_
#define SHARED_XML_SOAP_TEXT_H_

#include <string>

#include "platform/com/bstr.h"

namespace soap_text {

// Takes over `text`; empty when a character has no byte in the ANSI code page, so such a name
// or text is never matched or sent half-converted.
std::string Ansi(win::BSTR text);

}  // namespace soap_text

#endif  // SHARED_XML_SOAP_TEXT_H_
