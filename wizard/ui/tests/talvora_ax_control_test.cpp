// The hosts of the XML-driven controls: the ready-made request texts, the reading of counts, and
// a host attached to the list control of a dialog template, with a scripted peer as translator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "controls/testing/controls_machine.h"
#include "controls/testing/scripted_peer.h"
#include "controls/testing/wizard_texts.h"
#include "platform/com/runtime.h"
#include "platform/mfc/mem_file.h"
#include "platform/ui/control_site.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui.h"
#include "platform/ui/ole_interfaces.h"
#include "platform/win/error.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "shared/request/soap_namespaces.h"
#include "wizard/testing/wizard_screen.h"
#include "wizard/ui/talvora_ax_list_control.h"
#include "wizard/ui/talvora_ax_tree_control.h"
#include "wizard/ui/talvora_control_requests.h"

namespace {

namespace req = talvora_requests;

// A rectangle as a tuple, which EXPECT_EQ can compare whole and print corner by corner.
std::tuple<int, int, int, int> Corners(const win::RECT& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

constexpr char kHead[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
    "\t<SOAP-ENV:Body>\r\n";
constexpr char kTail[] = "\t</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>";
// Also closes the method's opening tag and ends its line, so the parameters can follow directly.
constexpr char kNs[] = " xmlns:m=\"http://www.varnelltan.com/TalvoraControls/SOAP\">\r\n";

// The texts must match to the last character, line breaks included: the Show and Select requests
// end each parameter with a break, while the Count and Clear requests run theirs together.
// Ampersands, angle brackets and quotation marks in a name go out escaped. Count flags are joined
// with |, and a flag left out is still written, as false; an empty name still writes its element.
TEST(TalvoraControlRequestsTest, ReadyMadeRequestsAreTheControlsTexts) {
  struct Case {
    std::string text;
    std::string method;
    std::string parameters;
  };
  const Case cases[] = {
      {req::ShowListItems("Type", "Error", true), "ShowListItems",
       "\t\t\t<ElementName>Type</ElementName>\r\n\t\t\t<ElementValue>Error</ElementValue>\r\n"
       "\t\t\t<Hide>true</Hide>\r\n"},
      {req::SelectList("a&b<c>", true, false), "SelectList",
       "\t\t\t<ItemName>a&amp;b&lt;c&gt;</ItemName>\r\n\t\t\t<Select>true</Select>\r\n"
       "\t\t\t<Hilite>false</Hilite>\r\n"},
      {req::CountList(req::kSelectedOnly, "x"), "CountList",
       "\t\t\t<ItemName>x</ItemName>\t\t\t<HilitedOnly>false</HilitedOnly>"
       "\t\t\t<SelectedOnly>true</SelectedOnly>"},
      {req::ClearList(""), "ClearList", "\t\t\t<ItemName></ItemName>"},
      {req::ShowTreeItems("Title", "Application", false), "ShowTreeItems",
       "\t\t\t<ElementName>Title</ElementName>\r\n"
       "\t\t\t<ElementValue>Application</ElementValue>\r\n\t\t\t<Hide>false</Hide>\r\n"},
      {req::SelectTree("C:\\A \"B\"", false, true), "SelectTree",
       "\t\t\t<Path>C:\\A &quot;B&quot;</Path>\r\n\t\t\t<Select>false</Select>\r\n"
       "\t\t\t<Hilite>true</Hilite>\r\n"},
      {req::CountTree(req::kHilitedOnly | req::kParentDataOnly | req::kLeavesOnly | req::kRecurse,
                      "Root"),
       "CountTree",
       "\t\t\t<ParentPath>Root</ParentPath>\t\t\t<ParentDataOnly>true</ParentDataOnly>"
       "\t\t\t<HilitedOnly>true</HilitedOnly>\t\t\t<SelectedOnly>false</SelectedOnly>"
       "\t\t\t<BranchesOnly>false</BranchesOnly>\t\t\t<LeavesOnly>true</LeavesOnly>"
       "\t\t\t<Recurse>true</Recurse>"},
      {req::ClearTree("Root", true), "ClearTree",
       "\t\t\t<ParentPath>Root</ParentPath>\t\t\t<DeleteParent>true</DeleteParent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.text, std::string(kHead) + "\t\t<m:" + c.method + kNs + c.parameters +
                          "\t\t</m:" + c.method + ">\r\n" + kTail);
  }
}

// The file rules dialog, whose list the host is attached to as the wizard attaches it.
class ListDialog : public mfc::CDialog {
 public:
  ListDialog() : CDialog(3114) {}
  TalvoraAXListControl list;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override {
    CDialog::DoDataExchange(exchange);
    // Creating the dialog runs this exchange, which ties `list` to control 3756 of the template.
    // Until then the host has no window, so the tests use it only after Create.
    mfc::DDX_Control(exchange, 3756, list);
  }
};

class TalvoraAXControlTest : public ::testing::Test {
 protected:
  // One machine serves the whole suite, while the screen, the peer and the dialog are set up anew
  // for each test.
  static void SetUpTestSuite() { machine_ = new ControlsMachine("hosts"); }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(machine_->IsReady());
    // COM has to be up before the peer and the dialog's control are created. S_OK is demanded
    // because S_FALSE would mean that the thread was already initialised, so an earlier
    // CoInitializeEx had not been balanced.
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    screen_.Open();
    translator_ = ScriptedPeer::Create(&peer_);
    dialog_ = std::make_unique<ListDialog>();
    ASSERT_TRUE(dialog_->Create());
    ASSERT_TRUE(dialog_->list.m_hWnd);
  }
  // gtest runs this even after a SetUp that failed, so the dialog may be missing. The order
  // matters: the dialog with its control goes first, then the translator's reference, because COM
  // pointers must be released before CoUninitialize.
  void TearDown() override {
    if (dialog_)
      dialog_->DestroyWindow();
    dialog_.reset();
    translator_ = nullptr;
    screen_.Close();
    win::CoUninitialize();
  }

  TalvoraAXListControl& List() { return dialog_->list; }

  static ControlsMachine* machine_;
  wizard_testing::WizardScreen screen_;
  // A bare pointer for scripting replies and reading what was sent. It holds no reference, so use
  // it only while translator_ keeps the object alive.
  ScriptedPeer* peer_ = nullptr;
  win::ComPtr<ITalvoraXML> translator_;
  std::unique_ptr<ListDialog> dialog_;
};

ControlsMachine* TalvoraAXControlTest::machine_ = nullptr;

// Replies are parsed with the machine's XML parser.
TEST_F(TalvoraAXControlTest, ACountIsTheResponsesCountElement) {
  const auto reply = [](const std::string& body) {
    return ScriptedPeer::Envelope("CountListResponse", kTalvoraControlsNamespace, body);
  };
  struct Case {
    std::string reply;
    int count;
  };
  const Case cases[] = {
      {reply("<Count> 7 </Count>"), 7},
      {reply("<Count>12abc</Count>"), 12},
      {reply("<Count>many</Count>"), 0},
      {reply("<Other>1</Other>"), 0},
      // Only the response's own Count counts, not one nested deeper that comes first.
      {reply("<Item><Count>9</Count></Item><Count>3</Count>"), 3},
      {"<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
       "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode>"
       "<faultstring>87</faultstring><detail><Count>5</Count></detail></SOAP-ENV:Fault>"
       "</SOAP-ENV:Body></SOAP-ENV:Envelope>",
       0},
      {"<Count>4</Count>", 0},
      {"", 0},
  };
  // Leading blanks are skipped and reading stops at the first character that is no digit, so 12abc
  // gives 12. A fault gives 0 although its detail holds a Count, and so does a Count outside an
  // envelope. A result of 0 can therefore mean no items or a reply that could not be read.
  for (const Case& c : cases)
    EXPECT_EQ(req::ReadCount(c.reply), c.count) << c.reply;
}

TEST_F(TalvoraAXControlTest, TheHostFillsTheListFromItsTranslatorAndCountsIt) {
  ASSERT_TRUE(List().GetXMLInterface());
  EXPECT_FALSE(List().GetTranslator());
  List().SetTranslator(translator_.Get());
  EXPECT_EQ(List().GetTranslator().Get(), translator_.Get());
  // Two rows, of which only the first is selected; the counts below rest on this.
  peer_->Reply("GetFilters",
               "<Filter><Name>*.doc</Name><Selected>true</Selected></Filter>"
               "<Filter><Name>A&amp;B</Name><Selected>false</Selected></Filter>");
  ASSERT_TRUE(List().ProcessXML(WizardInitializeText(3533), nullptr));
  // An empty name counts all the rows, a given name only the rows it matches.
  EXPECT_EQ(List().CountList(0, ""), 2);
  // The name travels escaped and still names its row.
  EXPECT_EQ(List().CountList(0, "A&B"), 1);
  EXPECT_EQ(List().CountList(0, "missing"), 0);
  // Selected means checked in the rules list.
  EXPECT_EQ(List().CountList(req::kSelectedOnly, ""), 1);
  // Selecting one row leaves the others as they were: *.doc stays checked, so the count goes from
  // 1 to 2.
  List().SelectList("A&B", true, false);
  EXPECT_EQ(List().CountList(req::kSelectedOnly, ""), 2);
  screen_.Shot(dialog_->m_hWnd, "file-rules-list");
  // With a name, only that row is removed and *.doc remains.
  List().ClearList("A&B");
  EXPECT_EQ(List().CountList(0, ""), 1);
  List().SetTranslator(nullptr);
  EXPECT_FALSE(List().GetTranslator());
}

TEST_F(TalvoraAXControlTest, SyncControlIdSetsTheSitesIdOnce) {
  win::HWND window = List().m_hWnd;
  win::SetWindowLongPtr(window, win::GWLP_ID, 1234);
  EXPECT_TRUE(List().SyncControlId());
  EXPECT_EQ(win::GetWindowLongPtr(window, win::GWLP_ID), 3756);
  // The second call still returns true but leaves 1234 in place: true does not tell that the id
  // was written just now.
  win::SetWindowLongPtr(window, win::GWLP_ID, 1234);
  EXPECT_TRUE(List().SyncControlId());
  EXPECT_EQ(win::GetWindowLongPtr(window, win::GWLP_ID), 1234);
}

TEST_F(TalvoraAXControlTest, TheSiteFollowsMovesAndSizesButNotAZeroWidth) {
  win::HWND window = List().m_hWnd;
  win::RECT site{};
  ASSERT_TRUE(ui::GetPlacedControlRect(window, &site));
  // Kept apart because `site` is overwritten by each later query.
  const win::RECT placed = site;
  // The size travels in the message, width in the low word and height in the high one. Sending it
  // directly exercises the host's handler without resizing the window itself; a width of 0 must
  // leave the site alone, even with a height of 40.
  List().SendMessage(win::WM_SIZE, 0, win::MAKELONG(0, 40));
  ASSERT_TRUE(ui::GetPlacedControlRect(window, &site));
  EXPECT_EQ(Corners(site), Corners(placed));
  List().SendMessage(win::WM_SIZE, 0, win::MAKELONG(100, 40));
  ASSERT_TRUE(ui::GetPlacedControlRect(window, &site));
  EXPECT_EQ(Corners(site),
            std::make_tuple(placed.left, placed.top, placed.left + 100, placed.top + 40));
  // A move keeps the size set before: from 5, 6 with 100 by 40 the far corner is 105, 46.
  List().SendMessage(win::WM_MOVE, 0, win::MAKELONG(5, 6));
  ASSERT_TRUE(ui::GetPlacedControlRect(window, &site));
  EXPECT_EQ(Corners(site), std::make_tuple(5, 6, 105, 46));
}

// Before Create the host has a C++ object but no control behind it. Each call must then come back
// with a null interface, false or 0, and setting a translator must do no harm.
TEST_F(TalvoraAXControlTest, AHostWithoutAControlSendsNothing) {
  TalvoraAXTreeControl tree;
  EXPECT_FALSE(tree.GetXMLInterface());
  EXPECT_FALSE(tree.GetTranslator());
  tree.SetTranslator(translator_.Get());
  EXPECT_FALSE(tree.ProcessXML(req::ClearTree("", false), nullptr));
  EXPECT_EQ(tree.CountTree(0, ""), 0);
  ASSERT_TRUE(
      tree.Create("", win::WS_CHILD | win::WS_VISIBLE, win::RECT{0, 0, 50, 50}, dialog_.get(), 77));
  EXPECT_TRUE(tree.GetXMLInterface());
  tree.DestroyWindow();
  // Checked at the end, so it covers the calls made before Create and the creation itself.
  EXPECT_TRUE(peer_->texts.empty());
}

// The second form hands the saved state and the storage flag to the control's creation.
TEST_F(TalvoraAXControlTest, AHostCreatedFromASavedStateHasItsExtent) {
  const win::BYTE saved[] = {0x00, 0x03, 0, 0, 0x40, 0x1f, 0, 0, 0x10, 0x0e, 0, 0};
  mfc::CMemFile file;
  file.Write(saved, sizeof saved);
  // Writing leaves the position at the end of the file, and the creation reads from the current
  // position.
  file.SeekToBegin();
  TalvoraAXListControl list;
  ASSERT_TRUE(list.Create("", win::WS_CHILD | win::WS_VISIBLE, win::RECT{0, 0, 50, 50},
                          dialog_.get(), 78, &file, false, nullptr));
  win::ComPtr<win::IOleObject> object;
  ASSERT_EQ(list.GetControlUnknown()->QueryInterface(win::IOleObject::kIid,
                                                     object.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  win::SIZE extent{};
  ASSERT_EQ(object->GetExtent(1, &extent), win::S_OK);
  // The extent has to come from the saved state, not from the 50 by 50 rectangle given to Create.
  EXPECT_EQ(extent.cx, 8000);
  EXPECT_EQ(extent.cy, 3600);
  list.DestroyWindow();
  // Rewound again, so that the refusal below is due to the storage flag and not to a file already
  // read to its end.
  file.SeekToBegin();
  TalvoraAXTreeControl tree;
  EXPECT_FALSE(tree.Create("", win::WS_CHILD, win::RECT{0, 0, 50, 50}, dialog_.get(), 79, &file,
                           true, nullptr));
  // Read straight after the failed Create, before another call can replace the error code.
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
}

}  // namespace
