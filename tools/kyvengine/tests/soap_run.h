// kyvsoap run on a sample machine as a program of the engine's folder: requests sent as the
// wizard sends them, and the body of each reply it printed.
#ifndef TOOLS_KYVENGINE_TESTS_SOAP_RUN_H_
#define TOOLS_KYVENGINE_TESTS_SOAP_RUN_H_

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"

namespace kyvengine_testing {

// Each request is "Method" or "Method=<Element>text</Element>...".
inline engine_testing::ProgramOutcome Soap(const std::filesystem::path& root,
                                           const std::vector<std::string>& requests) {
  return engine_testing::RunEngineProgram(root, "kyvsoap", requests);
}

// What is inside each response element kyvsoap printed, in order; a fault as "fault N".
inline std::vector<std::string> SoapBodies(const std::string& output) {
  std::vector<std::string> bodies;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t fault = line.find("<faultcode>");
    if (fault != std::string::npos) {
      bodies.push_back("fault " + line.substr(fault + 11, line.find('<', fault + 11) - fault - 11));
      continue;
    }
    const std::size_t open = line.find("Response xmlns:m=");
    if (open == std::string::npos)
      continue;
    const std::size_t start = line.find('>', open);
    if (line[start - 1] == '/') {
      bodies.emplace_back();
      continue;
    }
    const std::size_t end = line.rfind("</m:");
    bodies.push_back(line.substr(start + 1, end - start - 1));
  }
  return bodies;
}

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_SOAP_RUN_H_
