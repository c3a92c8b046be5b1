// The list control with the real engine as its translator, initialised with the wizard's own
// Initialize texts: the event log ("GetEvents") and the search filters ("GetFilters").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "controls/list/xml_list_control.h"
#include "controls/request/list_processes.h"
#include "controls/request/tests/control_requests_fixture.h"
#include "controls/testing/wizard_texts.h"
#include "engine/module/tests/engine_client.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/ui/tests/recording_parent.h"

namespace {

namespace fs = std::filesystem;
using engine_client::EngineClientTest;
using engine_client::Request;

// The path as the engine sees it; on disk it is drive_c/Logs/events.log below machine_dir_, where
// the event test writes the log.
constexpr char kEventLog[] = "C:\\Logs\\events.log";

// Joins three parts for a test: a list window inside a recording parent, the COM control that
// takes the list over, and an engine. Requests reach the engine directly through Engine() or go to
// the control through control_xml_. Initialize() links the two sides, after which a test compares
// the list's rows with the engine's answers.
class ListEngineTest : public EngineClientTest {
 protected:
  static void SetUpTestSuite() {
    EngineClientTest::SetUpTestSuite();
    ASSERT_TRUE(RunRegsvr32(Component("TalvoraXMLBufferImpl")));
  }
  void SetUp() override {
    EngineClientTest::SetUp();
    ui::EnsureGui();
    XMLControl::RegisterListRequests();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    screenshots_ = fs::path(VRNL_BINARY_DIR) / "screenshots" /
                   (std::string(test->test_suite_name()) + "." + test->name());
    // Removes the pictures of an earlier run, so that the folder shows what this run drew.
    fs::remove_all(screenshots_);
    parent_ = std::make_unique<ui::testing::RecordingParent>(420, 260);
    win::ComObject<ControlUnderTest<XMLListControl>>* object = nullptr;
    ASSERT_TRUE(
        win::SUCCEEDED(win::ComObject<ControlUnderTest<XMLListControl>>::CreateInstance(&object)));
    // A plain pointer for reaching the window and Close(); the counted reference is control_xml_,
    // so control_ must not be used once that is cleared.
    control_ = object;
    control_xml_ = win::ComPtr<ITalvoraXML>(object);
    auto list = std::make_unique<XMLListControl>();
    ASSERT_TRUE(list->Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT,
                             win::RECT{10, 10, 410, 250}, parent_.get(), 7));
    list->InitializeControl();
    // The list must be created and initialised before this call, which moves its ownership into
    // the control; from here on tests reach it through List().
    control_->Open(std::move(list), "GetList", "SetList");
    engine_ = CreateEngine();
  }
  // The order matters: the control closes while its parent window still exists, then the
  // references go, then the parent. Events still queued are processed before the base class tears
  // down its part.
  void TearDown() override {
    control_->Close();
    control_xml_ = {};
    engine_ = nullptr;
    parent_.reset();
    ui::ProcessPendingEvents();
    EngineClientTest::TearDown();
  }

  XMLListControl& List() { return *control_->window; }
  std::string Engine(const std::string& method, const std::string& body = std::string()) {
    engine_client::Reply reply = Ask(engine_.Get(), Request(method, body));
    // A fault is recorded without stopping the test, and the body is still returned to the caller.
    EXPECT_FALSE(reply.IsFault()) << method << ": " << reply.FaultString();
    return reply.Body();
  }
  // The wizard's Initialize text `id` sent to the list, then the engine set as its translator.
  void Initialize(int id) {
    const std::string text = WizardInitializeText(id);
    // A failed assertion here leaves this helper, not the test that called it; the row counts
    // checked after Initialize() stop the test instead.
    ASSERT_FALSE(text.empty());
    const win::UniqueBstr request(win::AnsiToBstr(text));
    ASSERT_EQ(control_xml_->ProcessXML(request.Get(), nullptr), win::S_OK);
    ASSERT_EQ(control_xml_->put_Translator(EngineClientTest::XmlOf(engine_.Get()).Get()),
              win::S_OK);
    // Handling one event may queue another, so a single pass may not be enough; the fixed 20
    // rounds keep the wait bounded.
    for (int round = 0; round < 20; ++round)
      ui::ProcessPendingEvents();
  }
  // The cells come in the order the rows are shown, so index 9 is the tenth row after sorting.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < List().GetItemCount(); ++row)
      cells.push_back(List().GetCellText(row, column));
    return cells;
  }
  // Each filter's Name and whether it is selected, from a "GetFilters" answer.
  static std::map<std::string, bool> Selections(const std::string& body) {
    std::map<std::string, bool> selections;
    // Matches only where Selected directly follows Name: "<Name>1</Name><Selected>true</Selected>"
    // gives {"1", true}. Text other than "true" counts as not selected, and a repeated name keeps
    // its last value.
    const std::regex filter("<Name>([^<]*)</Name><Selected>([^<]*)</Selected>");
    // The iterator refers to the expression and the body without copying them, so both must
    // outlive the loop; a default-made iterator marks the end.
    for (std::sregex_iterator it(body.begin(), body.end(), filter), end; it != end; ++it)
      selections[(*it)[1]] = (*it)[2] == "true";
    return selections;
  }
  void Shot(const std::string& name) {
    EXPECT_TRUE(ui::SaveScreenshot(*parent_, screenshots_ / (name + ".png")));
  }

  fs::path screenshots_;
  std::unique_ptr<ui::testing::RecordingParent> parent_;
  ControlUnderTest<XMLListControl>* control_ = nullptr;
  win::ComPtr<ITalvoraXML> control_xml_;
  win::ComPtr<IKYVEngine> engine_;
};

TEST_F(ListEngineTest, TheEventsTextListsTheEventLogByTheNumberInName) {
  // The engine's event log in its own format: a header, then an entry of three lines each; the
  // time stamps are not events.
  std::string entries = "Information\r\nDate/Time Stamp\r\nMonday\r\n\r\n";
  // Odd numbers are warnings and even ones errors, so event 10 is an "Error" about file10.txt.
  // Going past 9 is what tells the two orders apart: sorted as text, 10 and 11 would come before
  // 2.
  for (int event = 1; event <= 11; ++event)
    entries += std::string(event % 2 ? "Warning" : "Error") + "\r\nC:\\Data\\file" +
               std::to_string(event) + ".txt\r\nCould not copy\r\n\r\n";
  const fs::path file = machine_dir_ / "drive_c" / "Logs" / "events.log";
  fs::create_directories(file.parent_path());
  // Binary mode keeps the line ends exactly as written. The unnamed stream closes at the end of
  // this statement, so the log is complete before the engine is told its path.
  std::ofstream(file, std::ios::binary)
      << "Varnell Tan Event Log\r\nLog level: Detailed\r\n\r\nDetails at end of file\r\n\r\n"
         "Events:\r\n"
      << entries;
  Engine("SetCurrentLogPaths", std::string("<EventLogPath>") + kEventLog + "</EventLogPath>");

  Initialize(3532);
  ASSERT_EQ(List().GetItemCount(), 11);
  // Sorted by the number in Name, as values: 1, 2, ..., 9, 10, 11.
  std::vector<std::string> names;
  for (int row = 0; row < List().GetItemCount(); ++row)
    names.push_back(List().GetItemText(row));
  EXPECT_EQ(names,
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  // Row 9 holds event 10, so these three cells show that the other columns moved along with the
  // sorted names.
  EXPECT_EQ(Column(0)[9], "Error");
  EXPECT_EQ(Column(1)[9], "C:\\Data\\file10.txt");
  EXPECT_EQ(Column(2)[9], "Could not copy");
  Shot("events");
}

TEST_F(ListEngineTest, TheFiltersTextShowsTheFiltersAndSendsTheirChecksBack) {
  Engine("CreateKYVFile", "<Path>C:\\out.kyv</Path>");
  Engine("SetFilters",
         "<Filter><Name>any</Name><Selected>true</Selected><Match>*.txt</Match><LookIn>C:\\Data"
         "</LookIn></Filter><Filter><Name>any</Name><Selected>false</Selected><Match>*.dat"
         "</Match><LookIn>C:\\Data</LookIn></Filter>");
  Initialize(3533);
  ASSERT_EQ(List().GetItemCount(), 2);
  // Checked as the engine sent them.
  const std::map<std::string, bool> sent = Selections(Engine("GetFilters"));
  // Both filters were sent under the name "any", and equal names would collapse into one key; a
  // size of 2 therefore also proves that the engine's answer names them differently.
  ASSERT_EQ(sent.size(), 2u);
  std::map<std::string, bool> shown;
  for (int row = 0; row < List().GetItemCount(); ++row)
    shown[List().GetItemText(row)] = List().IsRowChecked(row);
  // Comparing maps checks names and check marks together, whatever order the rows are in.
  EXPECT_EQ(shown, sent);
  Shot("filters");

  // The user swaps the checks; the list's answer to GetFilters, sent to the engine as its
  // GetFiltersResponse, leaves the engine's filters selected the same way.
  for (int row = 0; row < List().GetItemCount(); ++row)
    List().SetRowCheck(row, !List().IsRowChecked(row));
  win::ComPtr<ITalvoraXML> receiver;
  win::CreateComObject<engine_client::RecordingReceiver>(receiver.ReleaseAndGetAddressOf());
  // A borrowed view of the object that receiver keeps alive, needed to read the recorded texts.
  auto* answers = static_cast<engine_client::RecordingReceiver*>(receiver.Get());
  const win::UniqueBstr ask(win::AnsiToBstr(Request("GetFilters", "")));
  ASSERT_EQ(control_xml_->ProcessXML(ask.Get(), receiver.Get()), win::S_OK);
  // No events are processed after ProcessXML, so the answer must have arrived by the time it
  // returned. Stopping here also protects the access to the first text below.
  ASSERT_EQ(answers->Texts().size(), 1u);
  engine_client::Reply from_list(answers->Texts()[0]);
  ASSERT_FALSE(from_list.IsFault()) << from_list.FaultString();
  Engine("GetFiltersResponse", from_list.Body());
  std::map<std::string, bool> swapped;
  // Built from the engine's first answer rather than from the list: {true, false} must come back
  // as {false, true}, so an engine that ignored the response would fail the comparison.
  for (const auto& [name, selected] : sent)
    swapped[name] = !selected;
  EXPECT_EQ(Selections(Engine("GetFilters")), swapped);
}

}  // namespace
