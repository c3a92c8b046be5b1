// A KYV file cut short while the command line applies it, as a copy that is still being written
// or a medium pulled out leaves it: the run fails with invalid data, every document that arrived
// is whole, and the one whose data was cut is logged as not applied, never as applied.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::ProgramOutcome;
using kyvengine_testing::ReadHostFile;

constexpr char kLargeFolder[] = "C:\\Documents and Settings\\Ann\\My Documents\\Large";
constexpr int kDocuments = 30;
constexpr std::size_t kDocumentSize = 2700 * 1024;
constexpr std::uintmax_t kCut = 10 * 1024 * 1024;

std::string DocumentName(int i) {
  return "report" + std::to_string(i) + ".txt";
}

// Bytes that do not compress, different for each document.
std::string DocumentBytes(int i) {
  std::string bytes(kDocumentSize, '\0');
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(i);
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

class CutShortKYVTest : public engine_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(MakeMachines("vrnl-cutshort-")); }

  static int DocumentsOnDestination() {
    int found = 0;
    for (int i = 0; i < kDocuments; ++i)
      found += fs::exists(DriveCPath(Destination(), kLargeFolder) / DocumentName(i)) ? 1 : 0;
    return found;
  }
};

TEST_F(CutShortKYVTest, WhatArrivedBeforeTheCutIsWholeAndTheCutDocumentIsNotApplied) {
  const fs::path large = DriveCPath(Source(), kLargeFolder);
  fs::create_directories(large);
  for (int i = 0; i < kDocuments; ++i)
    std::ofstream(large / DocumentName(i), std::ios::binary) << DocumentBytes(i);
  const ProgramOutcome created = engine_testing::RunEngineProgram(
      Source(), "kyvengine", {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt"});
  ASSERT_EQ(created.status, 0) << created.output;
  const fs::path kyv = DriveCPath(Destination(), "C:\\ann.kyv");
  fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"), kyv);
  ASSERT_GT(fs::file_size(kyv), kDocuments * kDocumentSize);

  kyvengine_testing::ProgramRun apply(Destination(), VRNL_BINARY_DIR "/bin/kyvengine",
                                      {"/A", "C:\\ann.kyv"});
  // Cut once the documents are being written.
  for (int poll = 0; poll < 1200 && DocumentsOnDestination() == 0; ++poll)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fs::resize_file(kyv, kCut);
  ASSERT_EQ(apply.Wait(), 1) << apply.Output();
  const std::string output = apply.Output();
  EXPECT_NE(output.find("kyvengine: failed: error 13: The data is invalid."), std::string::npos)
      << output;
  EXPECT_EQ(output.find("finished successfully"), std::string::npos) << output;

  const std::string events =
      ReadHostFile(EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log");
  // The document whose data was cut is an error of its own, which stops the run; the documents
  // after it are not there.
  int missing = 0;
  int reported = 0;
  for (int i = 0; i < kDocuments; ++i) {
    SCOPED_TRACE(DocumentName(i));
    const fs::path applied = DriveCPath(Destination(), kLargeFolder) / DocumentName(i);
    const bool logged = events.find(std::string("Could not apply file: \"") + kLargeFolder + "\\" +
                                    DocumentName(i) + "\"") != std::string::npos;
    if (fs::exists(applied)) {
      EXPECT_TRUE(ReadHostFile(applied) == DocumentBytes(i)) << "the document is not whole";
      EXPECT_FALSE(logged) << events;
      continue;
    }
    ++missing;
    reported += logged ? 1 : 0;
  }
  EXPECT_GT(missing, 0) << "the apply read past the cut";
  EXPECT_EQ(reported, 1) << events;
  EXPECT_EQ(events.find("The operation completed successfully."), std::string::npos) << events;
}

}  // namespace
