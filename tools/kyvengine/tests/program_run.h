// A program of this build run on a machine root as a program of the engine's folder (VRNL_IMAGE),
// as engine_testing::RunEngineProgram runs it, but left running (see engine_testing::ProgramRun).
#ifndef TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_
#define TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_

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

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_PROGRAM_RUN_H_
