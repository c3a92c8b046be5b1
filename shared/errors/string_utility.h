// Case-insensitive comparison and case conversion of texts in the ANSI code page.
#ifndef SHARED_ERRORS_STRING_UTILITY_H_
#define SHARED_ERRORS_STRING_UTILITY_H_

#include <string>
#include <string_view>

class StringUtility {
 public:
  virtual ~StringUtility() = default;

  // Compares upper-cased copies bytewise: negative, 0 or positive.
  static int CompareNoCase(std::string_view first, std::string_view second);
  static std::string ToUpper(std::string_view text);
  static std::string ToLower(std::string_view text);
};

#endif  // SHARED_ERRORS_STRING_UTILITY_H_
