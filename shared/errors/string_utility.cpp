#include "shared/errors/string_utility.h"

#include <algorithm>

#include "platform/win/file_name.h"

namespace {

// Case pairs of Windows-1252 beyond ASCII: the Latin-1 letters (except the multiplication and
// division signs) and the four letters placed in 0x80-0x9F. Upper-casing is the folding that
// file names get.
unsigned char LowerOf(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

template <class Convert>
std::string Converted(std::string_view text, Convert convert) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [convert](char c) {
    return static_cast<char>(convert(static_cast<unsigned char>(c)));
  });
  return result;
}

}  // namespace

int StringUtility::CompareNoCase(std::string_view first, std::string_view second) {
  const std::string a = ToUpper(first);
  const std::string b = ToUpper(second);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string StringUtility::ToUpper(std::string_view text) {
  return win::FoldName(text);
}

std::string StringUtility::ToLower(std::string_view text) {
  return Converted(text, LowerOf);
}
