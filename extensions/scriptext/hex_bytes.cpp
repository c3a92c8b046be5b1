#include "extensions/scriptext/hex_bytes.h"

#include <cctype>

namespace extension {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::string HexBytes(std::string_view text) {
  std::string bytes;
  size_t i = 0;
  while (i < text.size()) {
    if (DigitValue(text[i]) < 0) {
      ++i;
      continue;
    }
    // A lone last digit, or one followed by a non-digit, makes no byte.
    if (i + 1 >= text.size() || DigitValue(text[i + 1]) < 0) {
      i += 2;
      continue;
    }
    bytes.push_back(static_cast<char>(DigitValue(text[i]) * 16 + DigitValue(text[i + 1])));
    i += 2;
  }
  return bytes;
}

}  // namespace extension
