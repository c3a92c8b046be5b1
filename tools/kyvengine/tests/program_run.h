// A program of this build run on a machine root as a program of the engine's folder (VRNL_IMAGE),
// as engine_testing::RunEngineProgram runs it, but left running (see engine_testing::ProgramRun).
#ifndef TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_
#define TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/program_run.h"
#include "engine/testing/sample_machines.h"

namespace kyvengine_testing {

class ProgramRun : public engine_testing::ProgramRun {
 public:
  // `program` is the path of the program in the build, `arguments` each quoted.
  ProgramRun(const std::filesystem::path& root,
             const std::string& program,
             const std::vector<std::string>& arguments)
      : engine_testing::ProgramRun(Command(root, program, arguments)) {}

 private:
  static std::string Command(const std::filesystem::path& root,
                             const std::string& program,
                             const std::vector<std::string>& arguments) {
    const std::string name = std::filesystem::path(program).filename().string();
    std::string command = "VRNL_MACHINE=" + engine_testing::ShellQuoted(root.string()) +
                          " VRNL_IMAGE=" +
                          engine_testing::ShellQuoted(std::string(engine_testing::kEngineFolder) +
                                                      "\\" + name + ".exe") +
                          " exec " + engine_testing::ShellQuoted(program);
    for (const std::string& argument : arguments)
      command += " " + engine_testing::ShellQuoted(argument);
    return command;
  }
};

// Sends a request to a run of kyvsession and reads up to its return, or the engine's refusal of
// the call: the replies it got.
inline std::string Ask(ProgramRun& session, const std::string& request) {
  const std::size_t before = session.Lines().size();
  session.Send(request);
  const auto ended = [&session] {
    const std::string& last = session.Lines().back();
    return last == "returned" || last.starts_with("refused ");
  };
  bool read = session.WaitFor("re");
  while (read && !ended())
    read = session.WaitFor("re");
  EXPECT_TRUE(read) << request;
  std::string replies;
  for (std::size_t line = before; line < session.Lines().size(); ++line) {
    if (session.Lines()[line].starts_with("reply "))
      replies += session.Lines()[line];
  }
  return replies;
}

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_
