// What the log tests share: a machine to write on and the bytes of a file of it.
#ifndef SHARED_LOGS_TESTS_LOG_TEST_SUPPORT_H_
#define SHARED_LOGS_TESTS_LOG_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/win/tests/test_machine.h"

class LogTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name) const {
    std::ifstream file(machine_.c() / "Logs" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(machine_.c() / "Logs" / name);
  }

  win::testing::TestMachine machine_;
};

// The long date and time of the user's locale (English, United States).
inline const std::string kDateTime =
    R"([A-Z][a-z]+day, [A-Z][a-z]+ \d\d, \d{4} \d{1,2}:\d\d:\d\d [AP]M)";

// `text` with every long date and time replaced by "<time>".
inline std::string WithoutTimes(const std::string& text) {
  return std::regex_replace(text, std::regex(kDateTime), "<time>");
}

#endif  // SHARED_LOGS_TESTS_LOG_TEST_SUPPORT_H_
