// The key exchange that opens every method of the security classes.
#ifndef SERVERS_SECURITY_CALLER_KEY_H_
#define SERVERS_SECURITY_CALLER_KEY_H_

#include <optional>
#include <string>

#include "platform/com/bstr.h"

// E_ABORT (key left as it was) when the settings are unavailable; else takes and frees the key
// passed in, then E_INVALIDARG (key null) when it is not the caller key, or S_OK with the
// component key in its place.
win::HRESULT CheckCallerKey(bool settings_available, win::BSTR* key);

// The ANSI text of an in argument; a null pointer or BSTR is the empty text, none when a
// character has no place in the code page.
std::optional<std::string> AnsiArgument(const win::BSTR* argument);

#endif  // SERVERS_SECURITY_CALLER_KEY_H_
