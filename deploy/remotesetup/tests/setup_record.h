// The record the setup stand-in (the self-extracting shell's recorder) leaves on the machine it
// was started on, read once it is whole.
#ifndef DEPLOY_REMOTESETUP_TESTS_SETUP_RECORD_H_
#define DEPLOY_REMOTESETUP_TESTS_SETUP_RECORD_H_

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "deploy/shell/testing/record_file.h"

namespace remotesetup_testing {

// The recorder's lines, once it has written a whole one (ten seconds at most): the setup program
// is not waited for, so it may still be writing when the installation has ended.
inline std::vector<std::vector<std::string>> WaitForRecords(const std::filesystem::path& record) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::ifstream in(record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.ends_with('\n') || std::chrono::steady_clock::now() > limit)
      return extractorshell_testing::ReadRecords(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace remotesetup_testing

#endif  // DEPLOY_REMOTESETUP_TESTS_SETUP_RECORD_H_
