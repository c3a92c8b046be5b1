// Registry values whose form is easy to lose, moved between the two sample machines by both
// methods: an empty REG_NONE value and a key's default value arrive with their type and data.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::ProgramOutcome;
using engine_testing::RunEngineProgram;
using engine_testing::RunProgram;

// A key of the Editor's subtree, which Ann's template moves.
constexpr char kKey[] = "HKCU\\Software\\Sample Vendor\\Editor\\Settings";

struct Value {
  const char* name;  // empty: the key's default value
  const char* type;
  const char* data;  // as reg add takes it and reg query prints it
};
// Each row is checked on its own and compared as text, so a new row must give its data exactly as
// the query prints it, like the bare hex digits 0A0B.
constexpr Value kValues[] = {
    {"", "REG_SZ", "default-data"},
    {"Empty", "REG_NONE", ""},
    {"Marker", "REG_NONE", "0A0B"},
    {"Blank", "REG_SZ", ""},
};

// "TYPE    DATA" of the value as reg query prints it; empty when there is no such value.
std::string TypeAndData(const fs::path& root, const Value& value) {
  std::vector<std::string> arguments = {"reg", root.string(), "query", kKey};
  if (*value.name) {
    arguments.push_back("/v");
    arguments.push_back(value.name);
  } else {
    arguments.push_back("/ve");
  }
  const ProgramOutcome query = RunProgram(root, "winmachine", arguments);
  // The first "REG_" anywhere in the output is taken as the type, so neither kKey nor a value name
  // may contain that text.
  const std::size_t type = query.output.find("REG_");
  if (query.status != 0 || type == std::string::npos)
    return std::string();
  std::string line = query.output.substr(type, query.output.find('\n', type) - type);
  // A value without data can leave separator spaces after its type; trimming them makes the line
  // equal the bare type that Expected returns.
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line;
}

// Marker gives "REG_NONE", four spaces and "0A0B"; Empty gives just "REG_NONE".
std::string Expected(const Value& value) {
  return *value.data ? std::string(value.type) + "    " + value.data : std::string(value.type);
}

// SetUp plants the rows of kValues on the source, each test moves them its own way, and
// ExpectArrived reads them back on the destination.
class StoredValuesTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-values-"));
    for (const Value& value : kValues) {
      std::vector<std::string> arguments = {"reg", Source().string(), "add", kKey};
      if (*value.name) {
        arguments.push_back("/v");
        arguments.push_back(value.name);
      } else {
        arguments.push_back("/ve");
      }
      arguments.insert(arguments.end(), {"/t", value.type, "/f"});
      // Empty data is expressed by leaving out /d altogether.
      if (*value.data) {
        arguments.push_back("/d");
        arguments.push_back(value.data);
      }
      const ProgramOutcome added = RunProgram(Source(), "winmachine", arguments);
      ASSERT_EQ(added.status, 0) << added.output;
      // Reading the value back on the source first keeps a failed setup from looking like a loss
      // in the transfer.
      ASSERT_EQ(TypeAndData(Source(), value), Expected(value)) << value.name;
    }
  }

  // A missing value reads as an empty string, which matches no row because each has a type; EXPECT
  // lets the remaining rows be reported too.
  static void ExpectArrived() {
    for (const Value& value : kValues)
      EXPECT_EQ(TypeAndData(Destination(), value), Expected(value))
          << "value '" << value.name << "'";
  }
};

TEST_F(StoredValuesTest, ArriveThroughAKYVFile) {
  const ProgramOutcome created =
      RunEngineProgram(Source(), "kyvengine", {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt"});
  ASSERT_EQ(created.status, 0) << created.output;
  // The machines have separate drives, so the test itself carries the file across.
  fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                DriveCPath(Destination(), "C:\\ann.kyv"));
  const ProgramOutcome applied =
      RunEngineProgram(Destination(), "kyvengine", {"/A", "C:\\ann.kyv"});
  ASSERT_EQ(applied.status, 0) << applied.output;
  ExpectArrived();
}

TEST_F(StoredValuesTest, ArriveOverAConnection) {
  ASSERT_NO_FATAL_FAILURE(PrepareRealTime(kyvengine_testing::TestPort()));
  // The destination is the side that names the template, so it needs a copy in its own engine
  // folder.
  fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
  kyvengine_testing::ProgramRun source(Source(), VRNL_BINARY_DIR "/bin/kyvengine",
                                       {"/W", "/PASSWORD", "secret1"});
  // The destination may start only once the source is listening, or its connection could find
  // nobody there.
  ASSERT_TRUE(source.WaitFor("Waiting for connection...")) << source.Output();
  kyvengine_testing::ProgramRun destination(
      Destination(), VRNL_BINARY_DIR "/bin/kyvengine",
      {"/C", kyvengine_testing::AddressOf(Source()), "/T", "ann.qmt", "/PASSWORD", "secret1"});
  // The values are read only after the destination has exited successfully.
  ASSERT_EQ(destination.Wait(), 0) << destination.Output();
  ExpectArrived();
}

}  // namespace
