// The destination's choices of where things land, sent through SOAP as the wizard sends them to
// the engine on dest-xp after "LoadKYVFile" of a file stored on source-xp: the applications'
// folders, the drives, the folders and filters of the file catalog, and a filter search over the
// loaded files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/soap_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using engine_testing::kEngineFolder;
using engine_testing::ProgramOutcome;
using kyvengine_testing::Soap;
using kyvengine_testing::SoapBodies;

// Ask puts this in front of its requests. It carries no password because the suite's
// "CreateKYVFile" sets none.
constexpr char kLoad[] = "LoadKYVFile=<Path>C:\\ann.kyv</Path>";
// The same path serves as the parent of the stored Desktop, as a parent path in the destination
// requests and as the folder a filter looks in.
constexpr char kAnn[] = "C:\\Documents and Settings\\Ann";

// Used both as a request's child and as the expected reply, which is compared whole: the element
// order here has to stay the one the engine writes in its listing.
std::string Option(const std::string& name, const std::string& destination) {
  return "<ApplicationOption><Name>" + name + "</Name><DestinationPath>" + destination +
         "</DestinationPath></ApplicationOption>";
}

std::string EditorIn(const std::string& folder) {
  return Option("Sample Editor", folder);
}

// The title is filler; the tests look for the titles the engine gives, not for this one.
// `destination` is free text from which the engine takes a drive letter.
std::string DriveEntry(const std::string& source, const std::string& destination) {
  return "<PathMapping><Name>" + source + "</Name><Title>t</Title><DestinationPath>" + destination +
         "</DestinationPath></PathMapping>";
}

// Gives an empty string when `part` is found, so a failed EXPECT_EQ against "" prints both the
// missing part and the whole reply.
std::string Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos ? std::string() : part + " not in " + text;
}

// The machines and the stored file are made once and shared by the tests. The tests never send
// "StartMigrating" to dest-xp, so nothing is applied there, and each one loads the file again
// through Ask. They expect default destinations at their start: a choice that outlived its kyvsoap
// run would make them depend on their order.
class DestinationRequestsTest : public engine_testing::SampleMachinesTest {
 protected:
  // Ann's settings, documents and desktop stored on source-xp, the file copied to dest-xp.
  static void SetUpTestSuite() {
    ASSERT_TRUE(MakeMachines("vrnl-destinations-"));
    // The order counts: the file is named first, the template then brings its selections, and the
    // tree request adds the Desktop, which the folder and filter tests need. The store comes last
    // and is waited for, since the file is copied right afterwards.
    const ProgramOutcome stored =
        Soap(Source(),
             {"CreateKYVFile=<Path>C:\\Migration\\ann.kyv</Path>",
              "LoadTemplate=<Path>" + std::string(kEngineFolder) + "\\ann.qmt</Path>",
              "SetFileTree=<ParentPath>" + std::string(kAnn) +
                  "</ParentPath><FileTree><Name>Desktop</Name><Selected>true</Selected><SubTree/>"
                  "</FileTree>",
              "StartMigrating=<Wait>true</Wait>"});
    ASSERT_EQ(stored.status, 0) << stored.output;
    fs::copy_file(DriveCPath(Source(), "C:\\Migration\\ann.kyv"),
                  DriveCPath(Destination(), "C:\\ann.kyv"), fs::copy_options::overwrite_existing);
  }

  // kyvsoap on dest-xp: the file loaded, then `requests`; the body of each of their replies.
  static std::vector<std::string> Ask(const std::vector<std::string>& requests) {
    std::vector<std::string> all{kLoad};
    all.insert(all.end(), requests.begin(), requests.end());
    // The requests go in one run, so a listing shows what the requests before it have set.
    const ProgramOutcome outcome = Soap(Destination(), all);
    std::vector<std::string> bodies = SoapBodies(outcome.output);
    // EXPECT rather than ASSERT, as a function that returns a value cannot use ASSERT. On a
    // mismatch the caller still gets as many strings as it sent requests, all empty, so its
    // indexes stay in range and its own checks fail.
    EXPECT_EQ(bodies.size(), all.size()) << outcome.output;
    if (bodies.empty() || bodies.size() != all.size())
      return std::vector<std::string>(requests.size());
    EXPECT_EQ(bodies.front(), "") << "the file loads";
    // Without the load's reply, replies[i] answers requests[i].
    bodies.erase(bodies.begin());
    return bodies;
  }
};

TEST_F(DestinationRequestsTest, ApplicationsListTheirFoldersAndTakeTheUsersOwn) {
  const std::string listed = "GetApplicationDestinations";
  // Listings and changes alternate: the even replies are listings, the odd ones answer the change
  // sent just before the next listing. A request added in the middle shifts the indexes below.
  const std::vector<std::string> replies = Ask({
      listed,
      "SetApplicationDestinations=" + EditorIn("C:\\Program Files\\Sample Editor"),
      listed,
      "SetApplicationDestinations=" + EditorIn("E:\\Apps\\Editor") + EditorIn("E:\\Apps\\Editor"),
      listed,
      "SetApplicationDestinations=" + EditorIn(""),
      listed,
      "SetApplicationDestinations=" + EditorIn("E:\\First") + Option("No Such Program", "E:\\X"),
      listed,
      // The editor's settings without its documents: partly selected.
      "SetApplicationSettings=<ParentPath/><SettingsObject><Name>Sample Editor</Name>"
      "<Selected>false</Selected><SubTree><SettingsObject><Name>Settings</Name>"
      "<Selected>true</Selected></SettingsObject></SubTree></SettingsObject>",
      listed,
      "SetApplicationSettings=<ParentPath/><SettingsObject><Name>Sample Spreadsheet</Name>"
      "<Selected>true</Selected></SettingsObject>",
      listed,
  });
  ASSERT_EQ(replies.size(), 13u);
  // Written out rather than built with EditorIn, so that the layout Option produces is itself
  // checked against the engine's.
  const std::string editor_default =
      "<ApplicationOption><Name>Sample Editor</Name><DestinationPath>"
      "C:\\Program Files\\Sample Editor</DestinationPath>"
      "</ApplicationOption>";
  // The spreadsheet's script names no folder of its own.
  EXPECT_EQ(replies[0], editor_default);
  EXPECT_EQ(replies[1], "");
  EXPECT_EQ(replies[2], editor_default);
  // The same application given twice in one request ends up as a single option.
  EXPECT_EQ(replies[4], EditorIn("E:\\Apps\\Editor"));
  // An empty folder brings back the default path instead of being stored as empty.
  EXPECT_EQ(replies[6], editor_default);
  // The unknown program makes the request fail, yet the editor's entry ahead of it has been taken,
  // as the next listing shows with E:\First: a refused request is not rolled back.
  EXPECT_EQ(replies[7], "fault 87");
  EXPECT_EQ(replies[8], EditorIn("E:\\First"));
  // A partly selected application stays listed and keeps the folder chosen before.
  EXPECT_EQ(replies[10], EditorIn("E:\\First"));
  // An application that is not selected is not listed.
  EXPECT_EQ(replies[12], "");
}

TEST_F(DestinationRequestsTest, DrivesAreChosenByTheLetterBeforeTheLastColon) {
  // "Data (E:)" has its last colon after E, which gives E:\, and "C:" gives C:\. "X" and "E" have
  // no colon and ":E" has no letter before it, so these are refused; the last request fails on its
  // source drive Q:, although "E:" is a valid choice.
  const std::vector<std::string> replies = Ask({
      "GetDriveDestinations",
      "GetDriveDestinationChoices=<ItemName>D:\\</ItemName>",
      "GetDriveDestinationChoices",
      "SetDriveDestinations=" + DriveEntry("D:\\", "Data (E:)"),
      "GetDriveDestinations",
      "GetFileDestinations=<Recurse>false</Recurse>",
      "SetDriveDestinations=" + DriveEntry("D:\\", "C:"),
      "GetFileDestinations=<Recurse>false</Recurse>",
      "SetDriveDestinations=" + DriveEntry("D:\\", "X"),
      "SetDriveDestinations=" + DriveEntry("D:\\", "E"),
      "SetDriveDestinations=" + DriveEntry("D:\\", ":E"),
      "SetDriveDestinations=" + DriveEntry("Q:\\", "E:"),
  });
  ASSERT_EQ(replies.size(), 12u);
  EXPECT_EQ(Contains(replies[0], "<PathMapping><Name>D:\\</Name><Title>Data (D:)</Title>"), "");
  EXPECT_EQ(Contains(replies[0], "<NetworkDrive>false</NetworkDrive>"), "");
  // The local drives, each with its title.
  EXPECT_EQ(Contains(replies[1], "<DriveChoice><Name>C:\\</Name><Title>"), "");
  // The drive's title on dest-xp is "Storage (E:)", while the request below says "Data (E:)": the
  // letter decides, and the text before it need not match.
  EXPECT_EQ(Contains(replies[1], "<DriveChoice><Name>E:\\</Name><Title>Storage (E:)</Title>"), "");
  // The choices are asked for one source drive, so a request without an item name is refused.
  EXPECT_EQ(replies[2], "fault 87");
  EXPECT_EQ(replies[3], "");
  // The drive listing gives the text back as it was sent; the file catalog in the next reply shows
  // the path made from it.
  EXPECT_EQ(Contains(replies[4], "<DestinationPath>Data (E:)</DestinationPath>"), "");
  EXPECT_EQ(Contains(replies[5], "<Name>D:</Name>"), "");
  EXPECT_EQ(Contains(replies[5], "<DestinationPath>E:\\</DestinationPath>"), "");
  EXPECT_EQ(Contains(replies[7], "<DestinationPath>C:\\</DestinationPath>"), "");
  // The second choice replaces the first: no folder of the catalog still points to E:\.
  EXPECT_EQ(replies[7].find("<DestinationPath>E:\\</DestinationPath>"), std::string::npos);
  for (std::size_t refused = 8; refused < 12; ++refused)
    EXPECT_EQ(replies[refused], "fault 87") << refused;
}

TEST_F(DestinationRequestsTest, FoldersAndFiltersTakeTheirDestinationsLevelByLevel) {
  const std::string ann = std::string("<ParentPath>") + kAnn + "</ParentPath>";
  const std::string settings = "<ParentPath>C:\\Documents and Settings</ParentPath>";
  const std::string filters = "<ParentPath>Search Filters</ParentPath>";
  // The destination is empty, so the sub-path option is what tells this mapping from the unmapped
  // filter: false in reply 1, true in reply 3.
  const std::string filter =
      "<PathMapping><Name>any</Name><Match>*.txt</Match><DestinationPath/>"
      "<SubPathOption>true</SubPathOption></PathMapping>";
  // The requests build on each other, so their order matters: Desktop is first sent to E:\Desk by
  // itself and then moved along with Ann, and the filters are cleared last because earlier steps
  // list them.
  const std::vector<std::string> replies = Ask({
      "GetFileDestinations=<Recurse>false</Recurse>",
      "GetFileDestinations=" + filters,
      // An empty destination still adds the filter's mapping; sent again, it is removed.
      "SetFileDestinations=" + filters + filter,
      "GetFileDestinations=" + filters,
      "SetFileDestinations=" + filters + filter,
      "GetFileDestinations=" + filters,
      // A folder without a mapping and without a destination changes nothing.
      "SetFileDestinations=" + ann +
          "<PathMapping><Name>Desktop</Name><DestinationPath/>"
          "</PathMapping>",
      "GetFileDestinations=" + ann,
      "SetFileDestinations=" + ann +
          "<PathMapping><Name>Desktop</Name><DestinationPath>"
          "E:\\Desk</DestinationPath></PathMapping>",
      "GetFileDestinations=" + ann,
      // The sub-path option takes the folders below along.
      "SetFileDestinations=" + settings +
          "<PathMapping><Name>Ann</Name><DestinationPath>"
          "E:\\Ann</DestinationPath><SubPathOption>true</SubPathOption></PathMapping>",
      "GetFileDestinations=" + ann,
      // At the root, entries are folders: the filters' node is not read as filters.
      "SetFileDestinations=<ParentPath/><PathMapping><Name>Search Filters</Name><SubTree/>"
      "</PathMapping><PathMapping><Name>D:</Name><DestinationPath>E:\\FromD</DestinationPath>"
      "</PathMapping>",
      "GetFileDestinations=<Recurse>false</Recurse>",
      "GetFileDestinations=<ParentPath>C:\\Nothing</ParentPath>",
      // Without filters the root has no filters' node.
      "SetFilters",
      "GetFileDestinations=<Recurse>false</Recurse>",
  });
  ASSERT_EQ(replies.size(), 17u);
  // The filters' node first, then the catalog's drives with their folders below.
  EXPECT_EQ(replies[0].rfind("<ParentPath/><PathMapping><Name>Search Filters</Name><SubTree/>"
                             "</PathMapping><PathMapping><Name>C:</Name>",
                             0),
            0u)
      << replies[0];
  // With no choice made yet, the source's D: lands on C:\.
  EXPECT_EQ(Contains(replies[0],
                     "<Name>D:</Name><Title>Data (D:)</Title><Selected>false</Selected>"
                     "<Enabled>true</Enabled><SpecialFldrPath/><DestinationPath>C:\\"
                     "</DestinationPath><SubPathOption>false</SubPathOption><SubTree/>"),
            "");
  EXPECT_EQ(Contains(replies[1], "<Match>*.txt</Match>"), "");
  EXPECT_EQ(Contains(replies[1], "<DestinationPath/><SubPathOption>false</SubPathOption>"), "");
  EXPECT_EQ(Contains(replies[3], "<DestinationPath/><SubPathOption>true</SubPathOption>"), "");
  // Compared whole: sending the same mapping a second time brings the listing back exactly to its
  // first state.
  EXPECT_EQ(replies[5], replies[1]);
  // By default a folder keeps its own path.
  const std::string desktop_default =
      "<DestinationPath>C:\\Documents and Settings\\Ann\\Desktop"
      "</DestinationPath><SubPathOption>false</SubPathOption>";
  EXPECT_EQ(Contains(replies[7], desktop_default), "");
  EXPECT_EQ(Contains(replies[9], "<DestinationPath>E:\\Desk</DestinationPath>"), "");
  // Mapping Ann to E:\Ann with the sub-path option gives Desktop E:\Ann\Desktop, in place of the
  // E:\Desk it was given by itself, and Desktop then reports the option as true.
  EXPECT_EQ(Contains(replies[11],
                     "<DestinationPath>E:\\Ann\\Desktop</DestinationPath>"
                     "<SubPathOption>true</SubPathOption>"),
            "");
  EXPECT_EQ(replies[12], "");
  // The expected text stops before the closing tag, so it matches with or without a trailing
  // backslash.
  EXPECT_EQ(Contains(replies[13],
                     "<Name>D:</Name><Title>Data (D:)</Title><Selected>false"
                     "</Selected><Enabled>true</Enabled><SpecialFldrPath/>"
                     "<DestinationPath>E:\\FromD"),
            "");
  // The entry of that name sent at the root has neither replaced nor removed the filters' node.
  EXPECT_EQ(Contains(replies[13], "<Name>Search Filters</Name>"), "");
  // A parent path that the catalog does not hold is refused, not answered with an empty list.
  EXPECT_EQ(replies[14], "fault 87");
  // rfind with position 0 tests the start of the reply: C: now comes directly after the parent
  // path, where reply 0 had the filters' node.
  EXPECT_EQ(replies[16].rfind("<ParentPath/><PathMapping><Name>C:</Name>", 0), 0u) << replies[16];
}

TEST_F(DestinationRequestsTest, AFilterSearchRunsOverTheLoadedFiles) {
  // The drive request is there for its place in the queue and its reply is not checked: without
  // it, the results could be asked for while the search still runs.
  const std::vector<std::string> replies = Ask({
      "SetFilters=<Filter><Name>n</Name><Match>*.txt</Match><LookIn>" + std::string(kAnn) +
          "</LookIn></Filter>",
      "StartFilterSearch",
      // A request queued on the engine's runner runs once the search has ended.
      "GetDriveDestinations",
      "GetFilterResults",
      "GetFilterResults",
  });
  ASSERT_EQ(replies.size(), 5u);
  // The start request answers with an empty body; what was found comes through "GetFilterResults".
  EXPECT_EQ(replies[1], "");
  // notes.txt is found because the suite's store added the Desktop to the selection. Its parent
  // folder is given as the path on the source.
  EXPECT_EQ(Contains(replies[3],
                     "<FilterResult><Name>notes.txt</Name><Title>notes.txt</Title>"
                     "<Icon>Nothing by nothing.</Icon><ParentFolder>" +
                         std::string(kAnn) + "\\Desktop</ParentFolder>"),
            "");
  // Results are handed out once: the second request gets just the end mark, without notes.txt
  // again.
  EXPECT_EQ(replies[4], "<Finished>true</Finished>");
}

}  // namespace
