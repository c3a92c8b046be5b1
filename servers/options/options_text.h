// Texts across the options interfaces: BSTRs in, ANSI text of the code page inside.
#ifndef SERVERS_OPTIONS_OPTIONS_TEXT_H_
#define SERVERS_OPTIONS_OPTIONS_TEXT_H_

#include <optional>
#include <string>

#include "platform/com/bstr.h"

// A null BSTR is the empty text; none when a character has no place in the code page.
inline std::optional<std::string> AnsiOf(win::BSTR text) {
  if (!text)
    return std::string();
  return win::BstrToAnsi(text);
}

// E_POINTER for a null out BSTR or one that already holds a text.
inline win::HRESULT CopyOut(const std::string& text, win::BSTR* out) {
  if (!out || *out)
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return *out ? win::S_OK : win::E_OUTOFMEMORY;
}

#endif  // SERVERS_OPTIONS_OPTIONS_TEXT_H_
