// A Real-Time migration's reads between the two sample machines, each run by a netpeer process
// over TCP: the destination lists and reads the source through its remote storage, and compares
// its compiled scripts with the source's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/network/testing/archive_hex.h"
#include "engine/network/tests/netpeer_process.h"
#include "engine/storage/local_file_list.h"
#include "engine/storage/local_value_list.h"
#include "platform/machine/machine_root.h"
#include "platform/net/machine_network.h"

namespace {

using network_testing::Peer;

constexpr char kVendorKey[] = "HKEY_CURRENT_USER\\Software\\Sample Vendor";
constexpr char kDocuments[] = "C:\\Documents and Settings\\Ann\\My Documents";

// Starts a netpeer process for each machine and checks the lines that the destination prints. The
// machines are made once for the whole suite, so files written by one test are still there for the
// next.
class RemoteStorageOverTcpTest : public network_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-remote-"));
    // The command goes through a shell, where the single quotes keep backslashes and spaces
    // intact. The value set here is read back later under HKEY_ENVIRONMENT_USER.
    const std::string reg = VRNL_BINARY_DIR "/bin/winmachine reg '" + Source().string() + "' add ";
    ASSERT_EQ(std::system((reg + "'HKCU\\Environment' /v SAMPLE_HOME /d 'C:\\Sample' /f "
                                 ">/dev/null")
                              .c_str()),
              0);
    Write(Source() / "drive_c" / "WINDOWS" / "sample.ini", "[Display]\r\nColors=256\r\n");
  }
  // Gives each test process a block of ten ports, so index must stay within 0 to 9. Process 1501
  // gets 24010 to 24019, and the highest block ends at 38999.
  static int Port(int index) { return 24000 + static_cast<int>(::getpid() % 1500) * 10 + index; }

  // Replaces a file that is already there. Binary mode keeps the line ends exactly as given.
  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // The destination's lines after its outcome, while the source serves it.
  static std::vector<std::string> Run(int port,
                                      const std::string& actions,
                                      const std::string& source_options = "",
                                      const std::string& destination_options = "") {
    const std::string port_option = " --port " + std::to_string(port) + " ";
    // The source has to be started first, and its "listening" line read, before the destination is
    // given an address to connect to.
    Peer source(Source(), "listen --serve 1" + port_option + source_options);
    const std::string listening = source.ReadLine();
    // The checks in here are EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failure the run goes on.
    EXPECT_EQ(listening.rfind("listening ", 0), 0u) << listening;
    const std::string address = listening.substr(listening.find(' ') + 1);
    Peer destination(Destination(), "connect " + address + port_option + destination_options +
                                        " --remote '" + actions + "'");
    const std::string outcome = destination.ReadLine();
    EXPECT_NE(outcome.find("connected=1"), std::string::npos) << outcome;
    std::vector<std::string> lines;
    // An empty string from ReadLine ends the loop, so an empty line among the results would cut
    // them short.
    for (std::string line = destination.ReadLine(); !line.empty(); line = destination.ReadLine())
      lines.push_back(line);
    // Reads the source's remaining lines and drops them, so Run returns only after its output has
    // ended.
    while (!source.ReadLine().empty()) {
    }
    return lines;
  }

  // The names of "entry" lines from `from` up to the "listed" line.
  static std::set<std::string> Entries(const std::vector<std::string>& lines, std::size_t& from) {
    std::set<std::string> names;
    for (; from < lines.size() && lines[from].rfind("listed ", 0) != 0; ++from) {
      const std::string& line = lines[from];
      // Cuts between the first and the last space, so names may contain spaces: "entry report.txt
      // 1" gives 10 characters from position 6.
      if (line.rfind("entry ", 0) == 0)
        names.insert(line.substr(6, line.rfind(' ') - 6));
    }
    // Steps over the "listed" line, so that the next call starts at the next listing. If that line
    // is missing, from ends up past the end and the caller's count check fails.
    ++from;
    return names;
  }

};

TEST_F(RemoteStorageOverTcpTest, TheDestinationListsAndReadsTheSource) {
  const std::string settings = std::string(kVendorKey) + "\\Editor\\Settings";
  // Actions are separated by ";" and their fields by "|". The results come back in the same order:
  // two listings, then one line for each of the four reads.
  const std::vector<std::string> lines =
      Run(Port(0), std::string("list-values|") + kVendorKey + ";list-files|" + kDocuments +
                       ";read-value|" + settings + "|Font;read-file|" + kDocuments +
                       "|report.txt|C:\\report-copy.txt;read-value|C:\\WINDOWS\\sample.ini\\Display"
                       "|Colors;read-value|HKEY_ENVIRONMENT_USER|SAMPLE_HOME");
  std::size_t at = 0;
  // This call moves at to the second listing, so the order of the two calls matters.
  const std::set<std::string> values = Entries(lines, at);
  const std::set<std::string> files = Entries(lines, at);
  // Stops the test here if lines are missing, as the indexes below would otherwise run past the
  // end.
  ASSERT_EQ(lines.size(), at + 4) << ::testing::PrintToString(lines);
  // The values arrive with their closing null: 11 characters make 12 bytes here, and "256" makes
  // 4.
  EXPECT_EQ(lines[at], "value 1 " + HexOf(std::string("Courier New", 12)));
  EXPECT_EQ(lines[at + 1], "applied 0");
  EXPECT_EQ(lines[at + 2], "value 1 " + HexOf(std::string("256", 4)));
  EXPECT_EQ(lines[at + 3], "value 1 " + HexOf(std::string("C:\\Sample", 10)));

  std::ifstream copy(Destination() / "drive_c" / "report-copy.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}),
            "Quarterly report, draft 3.\r\n");

  // The source's own listings.
  machine::SetCurrentRoot(Source());
  LocalValueList local_values;
  ListStatus status;
  ASSERT_TRUE(local_values.Load(status, ValuePath(kVendorKey)));
  std::set<std::string> expected_values;
  for (const ValueKYV& entry : local_values.GetEntries())
    expected_values.insert(entry.GetName());
  EXPECT_EQ(values, expected_values);
  LocalFileList local_files;
  ASSERT_TRUE(local_files.Load(status, FilePath(kDocuments)));
  std::set<std::string> expected_files;
  for (const FileKYV& entry : local_files.GetEntries())
    expected_files.insert(entry.GetName());
  EXPECT_EQ(files, expected_files);
  // Naming the files keeps the comparison above from passing with two empty sets.
  EXPECT_EQ(expected_files, (std::set<std::string>{"budget.csv", "report.txt"}));
}

TEST_F(RemoteStorageOverTcpTest, CompiledScriptsAreCompared) {
  const auto scripts = [](const std::filesystem::path& machine) {
    return machine / "drive_c" / "Scripts" / "Application Scripts";
  };
  Write(scripts(Source()) / "Editor.KYVSYM", "compiled editor");
  Write(scripts(Destination()) / "editor.kyvsym", "compiled editor");
  // Exists on the source alone and is not reported in any run below, so a plain script does not
  // count as a compiled one.
  Write(scripts(Source()) / "Sheet.script", "function Store() {}");
  // One time is taken for both files, since two readings of the clock could differ and spoil the
  // equal-date case.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(scripts(Source()) / "Editor.KYVSYM", now);
  std::filesystem::last_write_time(scripts(Destination()) / "editor.kyvsym", now);
  const std::string options = " --scripts 'C:\\Scripts'";

  EXPECT_EQ(Run(Port(1), "scripts", options, options + " --use-date 1"),
            std::vector<std::string>{"scripts 1"});
  // The content stays equal and only the date moves back an hour, so the next two runs differ in
  // nothing but --use-date.
  std::filesystem::last_write_time(scripts(Destination()) / "editor.kyvsym",
                                   now - std::chrono::hours(1));
  EXPECT_EQ(Run(Port(2), "scripts", options, options + " --use-date 0"),
            std::vector<std::string>{"scripts 1"});
  // With dates in use the pair is reported from both sides, each with its own spelling of the
  // name. The closing "scripts 1" is the same as without a difference, so it does not tell whether
  // one was found.
  EXPECT_EQ(Run(Port(3), "scripts", options, options + " --use-date 1"),
            (std::vector<std::string>{"script server Editor.KYVSYM", "script client editor.kyvsym",
                                      "scripts 1"}));
}

}  // namespace
