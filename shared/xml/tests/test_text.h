// Text helpers of the XML tests: BSTRs from and to ANSI text, documents from and to XML text.
#ifndef SHARED_XML_TESTS_TEST_TEXT_H_
#define SHARED_XML_TESTS_TEST_TEXT_H_

#include <gtest/gtest.h>

#include <string>

#include "platform/com/bstr.h"
#include "shared/xml/xml_dom_document.h"

namespace xml_test {

// Takes over `text` and frees it.
inline std::string Ansi(win::BSTR text) {
  win::UniqueBstr owned(text);
  return win::BstrToAnsi(owned.Get()).value_or("<not ANSI>");
}

inline win::BSTR Bstr(const std::string& text) {
  return win::AnsiToBstr(text);
}

inline XMLDOMDocument Load(const std::string& text) {
  XMLDOMDocument document;
  EXPECT_TRUE(document.LoadXML(Bstr(text))) << text;
  return document;
}

inline std::string Xml(const XMLDOMNode& node) {
  return Ansi(node.GetXml());
}

}  // namespace xml_test

#endif  // SHARED_XML_TESTS_TEST_TEXT_H_
