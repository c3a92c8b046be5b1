// What the network tests share: a program such as netpeer run as a process on a machine root,
// the two sample machines, and the fields of the outcome lines netpeer prints.
#ifndef ENGINE_NETWORK_TESTS_NETPEER_PROCESS_H_
#define ENGINE_NETWORK_TESTS_NETPEER_PROCESS_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/testing/program_run.h"
#include "engine/testing/sample_machines.h"
#include "platform/machine/machine_setup.h"

namespace network_testing {

// Two sample machines in a folder of this test process, removed with the object: source-xp
// (computer SOURCE-PC) and dest-xp (DEST-PC), each with the user Ann.
class TwoMachines {
 public:
  explicit TwoMachines(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    machine::MachineTraits source;
    source.computer = "SOURCE-PC";
    source.user = "Ann";
    machine::CreateMachine(Source(), source);
    machine::MachineTraits destination;
    destination.computer = "DEST-PC";
    destination.user = "Ann";
    machine::CreateMachine(Destination(), destination);
  }
  TwoMachines(const TwoMachines&) = delete;
  TwoMachines& operator=(const TwoMachines&) = delete;
  ~TwoMachines() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Source() const { return dir_ / "source-xp"; }
  std::filesystem::path Destination() const { return dir_ / "dest-xp"; }

 private:
  std::filesystem::path dir_;
};

// A program run through the shell; its lines are read as it prints them, each within a bounded
// wait.
using Process = engine_testing::ProgramRun;

// A test program (netpeer unless named) run on a machine root. Its lines are what it prints on
// its output; what it reports on its error output (such as the GUI layer's start-up notes) goes
// to the test's.
class Peer : public Process {
 public:
  Peer(const std::filesystem::path& root,
       const std::string& arguments,
       const std::string& program = "netpeer")
      : Process("VRNL_MACHINE='" + root.string() + "' exec " VRNL_BINARY_DIR "/tests/" + program +
                    " " + arguments,
                Errors::kLeft) {}
};

using engine_testing::SampleMachinesTest;

// The fields of an "outcome" line; a word without "=" belongs to the field before it.
inline std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line.substr(line.find(' ') + 1));
  std::string word;
  std::string last;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      fields[last] += " " + word;
      continue;
    }
    last = word.substr(0, equals);
    fields[last] = word.substr(equals + 1);
  }
  return fields;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace network_testing

#endif  // ENGINE_NETWORK_TESTS_NETPEER_PROCESS_H_
