// Requests that the engine refuses while a store runs on source-xp: each is answered with its
// fault and the store goes on to the end, so the KYV file holds every selected file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using kyvengine_testing::Ask;

// Documents of a type Ann's template selects, enough for the store to take a while.
constexpr int kBulkFiles = 6000;

class RefusedRequestTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-refused-"));
    const fs::path bulk =
        DriveCPath(Source(), "C:\\Documents and Settings\\Ann\\My Documents\\Bulk");
    fs::create_directories(bulk);
    for (int i = 0; i < kBulkFiles; ++i)
      std::ofstream(bulk / ("note" + std::to_string(i) + ".txt")) << "note " << i << "\n";
  }

  static bool IsFault(const std::string& reply, const std::string& code) {
    return reply.find("<faultcode>" + code + "</faultcode>") != std::string::npos;
  }
};

TEST_F(RefusedRequestTest, ARefusedRequestLeavesTheRunningStoreWhole) {
  kyvengine_testing::ProgramRun session(Source(), VRNL_BINARY_DIR "/tests/kyvsession", {});
  const std::string create = std::string("CreateKYVFile=<Path>C:\\Migration\\ann.kyv</Path>") +
                             "<MediaType>FlatFile</MediaType>";
  const std::string load = "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>";
  ASSERT_EQ(Ask(session, create).find("<faultcode>"), std::string::npos) << session.Output();
  ASSERT_EQ(Ask(session, load).find("<faultcode>"), std::string::npos) << session.Output();
  // Answered at once; the store goes on on the engine's runner while the requests come.
  ASSERT_EQ(Ask(session, "StartMigrating").find("<faultcode>"), std::string::npos)
      << session.Output();

  struct Refusal {
    const char* name;
    std::string request;
    const char* fault;
  };
  const Refusal refusals[] = {
      {"option without its type", "GetOption=<Name>Debug log level</Name>", "87"},
      {"template while migrating", load, "170"},
      {"new file while migrating", create, "170"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_TRUE(IsFault(Ask(session, refusal.request), refusal.fault)) << session.Output();
  }
  std::string status;
  for (int poll = 0; poll < 600 && status.find("finished=1") == std::string::npos; ++poll) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.Send("!status");
    ASSERT_TRUE(session.WaitFor("status ")) << session.Output();
    status = session.Lines().back();
  }
  EXPECT_EQ(status, "status cancelled=0 finished=1 error=0") << session.Output();

  // The file's manifest counts every selected file: Ann's three and the bulk.
  kyvengine_testing::ProgramRun reader(Source(), VRNL_BINARY_DIR "/tests/kyvsession", {});
  const std::string manifest =
      Ask(reader, "GetManifest=<KYVFilePath>C:\\Migration\\ann.kyv</KYVFilePath>");
  EXPECT_NE(
      manifest.find("<KYVFileNumFiles>" + std::to_string(kBulkFiles + 3) + "</KYVFileNumFiles>"),
      std::string::npos)
      << manifest;
}

}  // namespace
