// KYV files spanned over removable disks, run by the command line with nobody to insert a disk:
// each "Insert disk" prompt is answered with Cancel, and the run fails with its error in bounded
// time instead of asking again for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "platform/win/types.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::ProgramOutcome;

class UnattendedSpanningTest : public engine_testing::SampleMachinesTest {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeMachines("vrnl-spanprompt-")); }

  // A removable drive whose disk is the machine's folder "disk", with `free_limit` bytes free
  // when not empty.
  static void AddRemovableDrive(const fs::path& root,
                                const std::string& letter,
                                const std::string& free_limit) {
    fs::create_directories(root / "disk");
    std::vector<std::string> arguments = {"drive",    root.string(), letter, "--type", "removable",
                                          "--target", "disk",        "--fs", "FAT32"};
    if (!free_limit.empty())
      arguments.insert(arguments.end(), {"--free-limit", free_limit});
    const ProgramOutcome added = engine_testing::RunProgram(root, "winmachine", arguments);
    ASSERT_EQ(added.status, 0) << added.output;
  }

  // Ann's template stored on `root` into a set of 16 KB spans, uncompressed, by the
  // "CreateKYVFile" request `create`; the template brings media options of its own, so the media
  // is named again once it is loaded.
  static ProgramOutcome StoreSpans(const fs::path& root, const std::string& create) {
    return kyvengine_testing::Soap(
        root,
        {create,
         "LoadTemplate=<Path>" + std::string(engine_testing::kEngineFolder) + "\\ann.qmt</Path>",
         create + "<Modify>true</Modify>",
         "SetOption=<Name>Compression usage</Name><Type>INTEGER</Type><Value>1</Value>",
         "StartMigrating=<Wait>true</Wait>"});
  }

  // kyvengine on `root`, which must end within the run's bound; what it printed.
  static std::string RunToEnd(const fs::path& root, const std::vector<std::string>& arguments) {
    kyvengine_testing::ProgramRun run(root, VRNL_BINARY_DIR "/bin/kyvengine", arguments);
    const int status = run.Wait();
    const std::string output = run.Output();
    EXPECT_EQ(status, 1) << output;
    return output;
  }
};

TEST_F(UnattendedSpanningTest, AFullDiskIsNotAskedForAgainAndAgain) {
  ASSERT_NO_FATAL_FAILURE(AddRemovableDrive(Source(), "F:", "20000"));
  const std::string output = RunToEnd(Source(), {"/D", "F:\\ann.kyv", "/T", "ann.qmt"});
  EXPECT_NE(output.find("kyvengine: answered Cancel: Insert disk: 2"), std::string::npos) << output;
  EXPECT_NE(output.find("kyvengine: failed: error 112: There is not enough space on the disk."),
            std::string::npos)
      << output;
}

TEST_F(UnattendedSpanningTest, AMissingSpanIsNotAskedForAgainAndAgain) {
  ASSERT_NO_FATAL_FAILURE(AddRemovableDrive(Source(), "E:", ""));
  const ProgramOutcome stored =
      StoreSpans(Source(),
                 "CreateKYVFile=<Path>E:\\ann.kyv</Path><MediaType>Spanning</MediaType>"
                 "<SpanningSizeKB>16</SpanningSizeKB>");
  ASSERT_EQ(stored.status, 0) << stored.output;
  ASSERT_TRUE(fs::exists(Source() / "disk" / "ann.kyv002.skyv"));

  // Only the first disk reaches dest-xp.
  ASSERT_NO_FATAL_FAILURE(AddRemovableDrive(Destination(), "F:", ""));
  fs::copy_file(Source() / "disk" / "ann.kyv", Destination() / "disk" / "ann.kyv");
  const std::string output = RunToEnd(Destination(), {"/A", "F:\\ann.kyv"});
  EXPECT_NE(output.find("kyvengine: answered Cancel: Insert spanned disk: "), std::string::npos)
      << output;
  EXPECT_NE(output.find("kyvengine: failed: error 13: The data is invalid."), std::string::npos)
      << output;
  // The event log names the disk that was not given.
  const std::string events = kyvengine_testing::ReadHostFile(EngineFolder(Destination()) / "Logs" /
                                                             "DEST-PC_KYVEvent.log");
  EXPECT_NE(events.find("Error\r\n\r\n\"F:\\ann.kyv"), std::string::npos) << events;
  EXPECT_NE(events.find(".skyv\": The data is invalid."), std::string::npos) << events;
}

// On a fixed drive the spans lie beside the first file and nobody is asked: a missing span, or
// one whose block does not match its checksum, fails the apply with an Error that names it.
TEST_F(UnattendedSpanningTest, AMissingOrDamagedSpanOnAFixedDriveFailsTheApply) {
  const ProgramOutcome stored =
      StoreSpans(Source(),
                 "CreateKYVFile=<Path>C:\\Migration\\ann.kyv</Path><MediaType>Spanning</MediaType>"
                 "<SpanningSizeKB>16</SpanningSizeKB><Verify>true</Verify>");
  ASSERT_EQ(stored.status, 0) << stored.output;
  const fs::path folder = engine_testing::DriveCPath(Source(), "C:\\Migration");
  const fs::path second = folder / "ann.kyv002.skyv";
  ASSERT_TRUE(fs::exists(second));
  const std::string span = kyvengine_testing::ReadHostFile(second);
  const std::string named = "\"C:\\Migration\\ann.kyv002.skyv\": ";
  struct Case {
    const char* name;
    // The second span as it reaches dest-xp; none when it does not.
    std::optional<std::string> bytes;
    win::DWORD error;
    const char* reason;
  };
  std::string damaged = span;
  damaged.replace(damaged.size() / 2, 16, 16, 'X');
  const Case cases[] = {
      {"missing", std::nullopt, 2, "The system cannot find the file specified."},
      {"block overwritten", damaged, 13, "The data is invalid."},
  };
  const fs::path to = engine_testing::DriveCPath(Destination(), "C:\\Migration");
  const fs::path events = EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(to);
    fs::remove(events);
    fs::create_directories(to);
    for (const fs::directory_entry& file : fs::directory_iterator(folder))
      if (file.path() != second)
        fs::copy_file(file.path(), to / file.path().filename());
    if (c.bytes)
      std::ofstream(to / second.filename(), std::ios::binary) << *c.bytes;
    const std::string output = RunToEnd(Destination(), {"/A", "C:\\Migration\\ann.kyv"});
    EXPECT_EQ(output.find("answered Cancel"), std::string::npos) << output;
    const std::string text = named + c.reason;
    EXPECT_NE(output.find("kyvengine: failed: error " + std::to_string(c.error) + ": " + text),
              std::string::npos)
        << output;
    const std::string logged = kyvengine_testing::ReadHostFile(events);
    EXPECT_NE(logged.find("Error\r\n\r\n" + text), std::string::npos) << logged;
  }
}

}  // namespace
