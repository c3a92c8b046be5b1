// Texts across the server's interfaces: BSTRs in, ANSI texts of the code page inside.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_TEXTS_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_TEXTS_H_

#include <string>

#include "platform/com/bstr.h"

// A bad out pointer: null, or already holding an interface or a text.
template <class T>
bool IsBadOutPointer(T** out) {
  return !out || *out;
}

// E_POINTER for a bad out pointer; else a new BSTR of the text.
win::HRESULT CopyTextOut(const std::string& text, win::BSTR* out);

// The text after the last separator, or all of it when it has none.
std::string FileNameOf(const std::string& path);

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_TEXTS_H_
