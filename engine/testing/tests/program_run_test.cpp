#include "engine/testing/program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine_testing {
namespace {

namespace fs = std::filesystem;

// The end of a run that the test leaves to the destructor: a program that ends on the end of its
// input ends by itself, one that waits on (a server) is interrupted, and neither waits out the
// whole wait.
TEST(ProgramRunTest, TheEndOfARunLetsTheProgramEndOnItsInputOrInterruptsIt) {
  const fs::path folder = fs::path(::testing::TempDir()) / "program_run_test";
  fs::create_directories(folder);
  const std::string mark = (folder / "mark").string();
  struct Case {
    const char* name;
    std::string command;
    std::string marked;
  };
  const Case cases[] = {
      {"ends on its input", "cat >/dev/null; echo ended >" + mark, "ended"},
      {"waits on",
       "trap 'echo interrupted >" + mark + "; exit 1' INT; while :; do sleep 0.05; done",
       "interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(mark);
    const auto start = std::chrono::steady_clock::now();
    {
      ProgramRun run(c.command);
      run.Send("a line");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::ifstream marked(mark);
    std::string line;
    std::getline(marked, line);
    EXPECT_EQ(line, c.marked);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace engine_testing
