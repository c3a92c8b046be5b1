// What the controls' XML tests expect of a failing read or write: the code and Win32 error of
// the XMLArchiveException raised, as "code/error", or "none".
#ifndef CONTROLS_XML_TESTS_ARCHIVE_FAILURE_H_
#define CONTROLS_XML_TESTS_ARCHIVE_FAILURE_H_

#include <functional>
#include <string>

#include "shared/xml/xml_archive_exception.h"

inline std::string FailureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const XMLArchiveException& e) {
    return std::to_string(e.GetCode()) + "/" + std::to_string(e.GetError());
  }
  return "none";
}

#endif  // CONTROLS_XML_TESTS_ARCHIVE_FAILURE_H_
