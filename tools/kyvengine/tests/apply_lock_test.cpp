// Applies and undoes on one machine take turns: an apply or undo started while another runs on
// dest-xp is refused with its reason, so the undo file holds one apply and undoing it restores
// the machine as it was.
#include <gtest/gtest.h>

#include <chrono>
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
using engine_testing::RunEngineProgram;

constexpr char kBulkFolder[] = "C:\\Documents and Settings\\Ann\\My Documents\\Bulk";
// Enough documents for an apply to take a while.
constexpr int kBulkFiles = 1200;

// Each test gets machines of its own: the source holds the bulk documents and the KYV file made
// from them, the destination only a copy of that file, so the destination's bulk folder appears
// through an apply alone.
class ApplyLockTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeMachines("vrnl-applylock-"));
    const fs::path bulk = DriveCPath(Source(), kBulkFolder);
    fs::create_directories(bulk);
    // The temporary stream closes at the end of each statement, so every document is complete on
    // disk before the engine stores the folder.
    for (int i = 0; i < kBulkFiles; ++i)
      std::ofstream(bulk / ("note" + std::to_string(i) + ".txt")) << "note " << i << "\n";
    const ProgramOutcome created =
        RunEngineProgram(Source(), "kyvengine", {"/D", "C:\\Migration\\ann.kyv", "/T", "ann.qmt"});
    ASSERT_EQ(created.status, 0) << created.output;
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                  DriveCPath(Destination(), "C:\\ann.kyv"));
  }

  // Counts the folder's entries, finished or not. The check for a missing folder comes first
  // because directory_iterator throws on one, and before the apply reaches the documents there is
  // none.
  static int BulkFilesOnDestination() {
    const fs::path bulk = DriveCPath(Destination(), kBulkFolder);
    if (!fs::exists(bulk))
      return 0;
    return static_cast<int>(std::distance(fs::directory_iterator(bulk), fs::directory_iterator()));
  }
};

TEST_F(ApplyLockTest, ASecondApplyOrAnUndoWhileOneAppliesIsRefused) {
  kyvengine_testing::ProgramRun first(Destination(), VRNL_BINARY_DIR "/bin/kyvengine",
                                      {"/A", "C:\\ann.kyv"});
  // The first apply is writing documents.
  for (int poll = 0; poll < 600 && BulkFilesOnDestination() == 0; ++poll)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The poll gives up after 600 waits of 50 ms, about 30 seconds, so a first apply that writes
  // nothing fails here with its output.
  ASSERT_GT(BulkFilesOnDestination(), 0) << first.Output();
  ASSERT_LT(BulkFilesOnDestination(), kBulkFiles)
      << "the apply ended before the test could race it";

  // Both commands must start and be refused while the first apply still runs, so nothing slow
  // belongs between the checks above and this loop.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/A", "C:\\ann.kyv"},
        std::vector<std::string>{"/UNDO", kyvengine_testing::kUndoFile}}) {
    SCOPED_TRACE(arguments[0]);
    const ProgramOutcome refused = RunEngineProgram(Destination(), "kyvengine", arguments);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("error 170: The requested resource is in use."),
              std::string::npos)
        << refused.output;
  }
  // Waiting comes before the count and the undo: the documents are complete only once the first
  // apply ends, and an undo started earlier would be refused like the one above.
  ASSERT_EQ(first.Wait(), 0) << first.Output();
  EXPECT_EQ(BulkFilesOnDestination(), kBulkFiles);
  std::string events;
  for (const fs::directory_entry& file :
       fs::recursive_directory_iterator(Destination() / "drive_c"))
    if (file.path().filename() == "DEST-PC_KYVEvent.log")
      events += kyvengine_testing::ReadHostFile(file.path());
  EXPECT_NE(events.find("Another migration is being applied or undone on this computer"),
            std::string::npos)
      << events;

  const ProgramOutcome undone =
      RunEngineProgram(Destination(), "kyvengine", {"/UNDO", kyvengine_testing::kUndoFile});
  ASSERT_EQ(undone.status, 0) << undone.output;
  kyvengine_testing::ExpectMigrated(Source(), Destination(), false);
  // The undo command refused above now removes all 1200 documents, which shows that the refused
  // runs left the first apply's undo data usable.
  EXPECT_EQ(BulkFilesOnDestination(), 0);
}

}  // namespace
