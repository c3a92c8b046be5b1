// Text helpers of the XML tests: BSTRs from and to ANSI text.
#ifndef SHARED_XML_TESTS_TEST_TEXT_H_
#define SHARED_XML_TESTS_TEST_TEXT_H_

#include <string>

#include "platform/com/bstr.h"

namespace xml_test {

// Takes over `text` and frees it.
inline std::string Ansi(win::BSTR text) {
  win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get()).value_or("<not ANSI>");
}

inline win::BSTR Bstr(const std::string& text) {
  return win::AnsiToBstr(text);
}

}  // namespace xml_test

#endif  // SHARED_XML_TESTS_TEST_TEXT_H_
