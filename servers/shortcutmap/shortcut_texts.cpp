/*
 * Hands ANSI texts out as new BSTRs the caller must free, and cuts file names from paths with
 * either separator.
 */
#include "servers/shortcutmap/shortcut_texts.h"

win::HRESULT CopyTextOut(const std::string& text, win::BSTR* out) {
  if (IsBadOutPointer(out))
    return win::E_POINTER;
  *out = win::AnsiToBstr(text);
  return *out ? win::S_OK : win::E_OUTOFMEMORY;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
