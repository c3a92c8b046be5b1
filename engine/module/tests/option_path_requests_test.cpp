// The option, log and path requests as a client sends them to the engine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/module/tests/engine_client.h"
#include "platform/win/system_info.h"

namespace engine_client {
namespace {

using OptionPathRequestsTest = EngineClientTest;

// The texts of every element `name` of a reply, in order (values hold no markup).
std::vector<std::string> ElementTexts(const std::string& reply, const std::string& name) {
  // Plain text search, no parser. For "<Path>a</Path><Path>b</Path>" the first tag is found at 0,
  // the text starts at 6 and ends at 7, and the next search from 6 finds the second tag at 14,
  // giving "a" and "b". A tag with attributes is not found, as the closing bracket belongs to the
  // searched text.
  std::vector<std::string> texts;
  const std::string open = "<" + name + ">";
  const std::string close = "</" + name + ">";
  for (std::size_t at = reply.find(open); at != std::string::npos; at = reply.find(open, at)) {
    at += open.size();
    const std::size_t end = reply.find(close, at);
    // An element without its end tag ends the search; the texts found before it are still
    // returned.
    if (end == std::string::npos)
      break;
    texts.push_back(reply.substr(at, end - at));
  }
  return texts;
}

// Returns the raw text for replies that repeat an element, which ElementTexts then takes apart.
// Without a reply it gives an empty string after recording the failure, so front() is not called
// on an empty list.
std::string OnlyReply(IKYVEngine* engine, const std::string& request) {
  EngineClientTest::Sent sent = EngineClientTest::Send(engine, request);
  EXPECT_EQ(sent.result, win::S_OK);
  EXPECT_EQ(sent.replies.size(), 1u);
  return sent.replies.empty() ? std::string() : sent.replies.front();
}

// The three texts go in as they are, without escaping, so a caller must not pass markup
// characters.
std::string Option(const std::string& name, const std::string& type, const std::string& value) {
  return "<Option><Name>" + name + "</Name><Type>" + type + "</Type><Value>" + value +
         "</Value></Option>";
}

std::string GetOption(const std::string& name, const std::string& type) {
  return Request("GetOption", "<Name>" + name + "</Name><Type>" + type + "</Type>");
}

// An options file that knows three options of each type.
constexpr char kOptionsFile[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <Network>\n"
    "    <Option Name=\"UDP Port\"><Value>5150</Value><Type>INTEGER</Type></Option>\n"
    "  </Network>\n"
    "  <Logs>\n"
    "    <Option Name=\"Debug log enabled?\"><Value>1</Value><Type>BOOLEAN</Type></Option>\n"
    "    <Option Name=\"Undo log path\"><Value>C:\\Logs</Value><Type>STRING</Type></Option>\n"
    "  </Logs>\n"
    "</KYVOptions>\n";

TEST_F(OptionPathRequestsTest, OptionsAreSetThroughTheOptionsFileAndReadBackByType) {
  const std::filesystem::path options = machine_dir_ / "drive_c" / "Options" / "engine.xml";
  std::filesystem::create_directories(options.parent_path());
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the engine is told to read it.
  std::ofstream(options, std::ios::binary) << kOptionsFile;
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  ASSERT_FALSE(Ask(engine.Get(), Request("SetOptionsFile", "<Path>C:\\Options\\engine.xml</Path>"))
                   .IsFault());
  // Reads the port before anything is set: 5150 can then have come from the file alone and proves
  // that it was loaded.
  EXPECT_EQ(Ask(engine.Get(), GetOption("UDP Port", "INTEGER")).Value("Value"), "5150");
  // Three options in one request, in document order.
  Reply set =
      Ask(engine.Get(), Request("SetOption", Option("UDP Port", "INTEGER", "6150") +
                                                 Option("Debug log enabled?", "BOOLEAN", "false") +
                                                 Option("Undo log path", "STRING", "C:\\Undo")));
  EXPECT_FALSE(set.IsFault());
  EXPECT_EQ(set.MethodName(), "SetOptionResponse");

  Reply port = Ask(engine.Get(), GetOption("UDP Port", "INTEGER"));
  EXPECT_EQ(port.Value("Name"), "UDP Port");
  EXPECT_EQ(port.Value("Type"), "INTEGER");
  EXPECT_EQ(port.Value("Value"), "6150");
  // The file held "1" and the request sent "false", so this covers both the change and the word
  // form in which a boolean is answered.
  EXPECT_EQ(Ask(engine.Get(), GetOption("Debug log enabled?", "BOOLEAN")).Value("Value"), "false");
  EXPECT_EQ(Ask(engine.Get(), GetOption("Undo log path", "STRING")).Value("Value"), "C:\\Undo");
  // A type that is none of the three answers the name and the type only.
  const std::string other = OnlyReply(engine.Get(), GetOption("UDP Port", "REAL"));
  // The unknown type is echoed and no "Value" element is written at all, which differs from
  // writing an empty one.
  EXPECT_EQ(ElementTexts(other, "Type"), std::vector<std::string>{"REAL"});
  EXPECT_TRUE(ElementTexts(other, "Value").empty());

  // The single form: "Name", "Type", "Value".
  EXPECT_FALSE(Ask(engine.Get(), Request("SetOption",
                                         "<Name>UDP Port</Name><Type>INTEGER</Type>"
                                         "<Value>7150</Value>"))
                   .IsFault());
  EXPECT_EQ(Ask(engine.Get(), GetOption("UDP Port", "INTEGER")).Value("Value"), "7150");

  // Opened after the last change, so 7150 and not the earlier 6150 must be in the file: a set
  // option reaches the disk and not just the engine's memory.
  std::ifstream file(options, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("<Value>7150</Value>"), std::string::npos) << text.str();

  // Without a name every cached option is listed as an "Option" element.
  const std::string all = OnlyReply(engine.Get(), Request("GetOption"));
  const std::vector<std::string> names = ElementTexts(all, "Name");
  EXPECT_NE(std::find(names.begin(), names.end(), "UDP Port"), names.end());
  // As many "Option" elements as names means that each listed option brings its name with it.
  EXPECT_EQ(ElementTexts(all, "Option").size(), names.size());

  // A missing path is an error, an empty one is not: the first is refused with 87, the second
  // accepted.
  Reply missing = Ask(engine.Get(), Request("SetOptionsFile"));
  ASSERT_TRUE(missing.IsFault());
  EXPECT_EQ(missing.FaultCode(), "87");
  ASSERT_FALSE(Ask(engine.Get(), Request("SetOptionsFile", "<Path></Path>")).IsFault());
}

TEST_F(OptionPathRequestsTest, PathsExpandTheirVariablesInOrder) {
  char computer[64] = {};
  // Goes in as the capacity of the buffer; the call overwrites it, so it is not the array size
  // afterwards.
  win::DWORD size = sizeof computer;
  ASSERT_TRUE(win::GetComputerName(computer, &size));
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // Three cases in one request: a known variable is replaced, an unknown one stays with both
  // percent signs, and a single percent sign without a partner is dropped, so "50% off" becomes
  // "50 off".
  const std::string reply = OnlyReply(
      engine.Get(), Request("GetExpandEnvironmentPath",
                            "<Path>%KYV_MACHINE_NAME%\\x</Path><Path>%NO_SUCH_VARIABLE%\\y</Path>"
                            "<Path>50% off</Path>"));
  const std::vector<std::string> expected = {std::string(computer) + "\\x", "%NO_SUCH_VARIABLE%\\y",
                                             "50 off"};
  EXPECT_EQ(ElementTexts(reply, "Path"), expected);
}

// The steps go from refused to accepted, so the final read shows the one path that was taken.
TEST_F(OptionPathRequestsTest, TheInstallFolderIsReadAndSetOnlyToAnExistingFolder) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  EXPECT_FALSE(Ask(engine.Get(), Request("GetInstallPath")).Value("Path").empty());
  // C:\Windows exists, as the accepted request below shows, so the first entry is refused for
  // being relative and the second for naming no folder. Both give 3, path not found.
  for (const char* refused : {"..\\Windows", "C:\\No such folder"}) {
    Reply reply =
        Ask(engine.Get(), Request("SetInstallPath", std::string("<Path>") + refused + "</Path>"));
    ASSERT_TRUE(reply.IsFault()) << refused;
    EXPECT_EQ(reply.FaultCode(), "3") << refused;
  }
  EXPECT_EQ(Ask(engine.Get(), Request("SetInstallPath")).FaultCode(), "87");
  ASSERT_FALSE(Ask(engine.Get(), Request("SetInstallPath", "<Path>C:\\Windows</Path>")).IsFault());
  EXPECT_EQ(Ask(engine.Get(), Request("GetInstallPath")).Value("Path"), "C:\\Windows");
}

TEST_F(OptionPathRequestsTest, SettingOneLogPathLeavesTheOthers) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // The paths are taken from the engine instead of being written into the test, so it compares
  // before and after without knowing the defaults.
  Reply before = Ask(engine.Get(), Request("GetCurrentLogPaths"));
  Reply set = Ask(engine.Get(), Request("SetCurrentLogPaths",
                                        "<DebugLogPath>C:\\Elsewhere\\trace.log</DebugLogPath>"));
  EXPECT_FALSE(set.IsFault());
  Reply after = Ask(engine.Get(), Request("GetCurrentLogPaths"));
  EXPECT_EQ(after.Value("DebugLogPath"), "C:\\Elsewhere\\trace.log");
  EXPECT_EQ(after.Value("EventLogPath"), before.Value("EventLogPath"));
  EXPECT_EQ(after.Value("NetworkLogPath"), before.Value("NetworkLogPath"));
  // Guards the comparison above: two empty answers would be equal as well and would prove nothing.
  EXPECT_FALSE(after.Value("EventLogPath").empty());
}

TEST_F(OptionPathRequestsTest, WithoutAnExecutorNothingIsConnectedAndTheManifestIsEmpty) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // The request is answered normally even though there is nothing to connect: the values say so,
  // not a fault.
  Reply alive = Ask(engine.Get(), Request("IsConnectionAlive"));
  EXPECT_EQ(alive.Value("Alive"), "false");
  EXPECT_EQ(alive.Value("MachineName"), "");
  EXPECT_EQ(alive.Value("MachineIP"), "");

  const std::string manifest =
      OnlyReply(engine.Get(), Request("GetManifest", "<KYVFilePath></KYVFilePath>"));
  // A text may be absent or empty, either is accepted. The size test must stand first, because
  // index 0 of an empty list is not allowed.
  for (const char* text : {"KYVFileTitle", "KYVFileDesc", "KYVFileCompName", "KYVFileDomain",
                           "KYVFileUsername", "KYVFileCreationTime"})
    EXPECT_TRUE(ElementTexts(manifest, text).empty() || ElementTexts(manifest, text)[0].empty())
        << text;
  // Counts are held to a stricter rule than the texts: exactly one element each, holding "0".
  for (const char* count : {"KYVFileNumDirectories", "KYVFileNumFiles", "KYVFileNumRegVal"})
    EXPECT_EQ(ElementTexts(manifest, count), std::vector<std::string>{"0"}) << count;

  // Three inputs are told apart here: an empty path gives an empty manifest, no path element gives
  // 87, and a file that does not exist gives a fault whose code the test leaves open.
  Reply missing = Ask(engine.Get(), Request("GetManifest"));
  EXPECT_EQ(missing.FaultCode(), "87");
  Reply absent =
      Ask(engine.Get(), Request("GetManifest", "<KYVFilePath>C:\\nowhere.kyv</KYVFilePath>"));
  EXPECT_TRUE(absent.IsFault());
}

TEST_F(OptionPathRequestsTest, CancelWithNothingRunningAnswersAtOnce) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  Reply reply = Ask(engine.Get(), Request("Cancel"));
  EXPECT_FALSE(reply.IsFault());
  EXPECT_EQ(reply.MethodName(), "CancelResponse");
  win::ComPtr<ITalvoraStatus> status = StatusObjectOf(engine.Get());
  // Cancelling while idle must not leave the flag set on the status object.
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), 0);
}

}  // namespace
}  // namespace engine_client
