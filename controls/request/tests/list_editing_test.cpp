/*
 * Drives editing in the cells of a report list with simulated clicks and keys, and checks both
 * ends: the cells on screen and the requests that reach the scripted peer. SetUp gives each test
 * the same two rows, A and B, and four columns: one without an editor, one with an edit box, one
 * that asks the host and one with a drop-down. A commit changes the cell, sends the whole row to
 * the peer as SetRows, and keeps or takes back the change by the peer's answer. Tests that need a
 * refusal replace the reply scripted in SetUp before they commit.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/combo/xml_combo_control.h"
#include "controls/list/xml_list_control.h"
#include "controls/request/list_processes.h"
#include "controls/request/tests/list_fixture.h"
#include "platform/ui/hooks.h"
#include "platform/ui/input.h"

namespace {

constexpr char kPeer[] = "urn:peer";

// The keys that reach the thread's keyboard hooks behind the editor's.
std::vector<int>* seen_keys = nullptr;

// Bit 31 of the data is set when a key is released, so a press and its release add one entry, not
// two.
win::LRESULT RecordKey(int code, win::WPARAM key, win::LPARAM data) {
  if (seen_keys && code == win::HC_ACTION && !(data & static_cast<win::LPARAM>(1u << 31)))
    seen_keys->push_back(static_cast<int>(key));
  // The key is passed on whether it was recorded or not, so recording doesn't change what the
  // hooks further behind see.
  return win::CallNextHookEx(nullptr, code, key, data);
}

class ListEditingTest : public ListFixture {
 protected:
  void SetUp() override {
    // The base has to run first: it creates the window and the control that Result sends to.
    ListFixture::SetUp();
    // The first column has no Edit element and so can't be edited; Kind is the last that can,
    // which Enter and F2 on the list rely on. WindowsStyleFlags D is report view (1), single
    // selection (4) and show selection always (8), the styles the fixture creates the window with.
    ASSERT_EQ(Result("InitializeList",
                     "<Get>GetRows</Get><Set>SetRows</Set><Namespace>" + std::string(kPeer) +
                         "</Namespace><TalvoraStyleFlags>10000</TalvoraStyleFlags>"
                         "<WindowsStyleFlags>0000000D</WindowsStyleFlags>"
                         "<Column><Element>Name</Element><Title>Name</Title><WidthPercent>25"
                         "</WidthPercent></Column>"
                         "<Column><Element>Size</Element><Title>Size</Title><WidthPercent>25"
                         "</WidthPercent><Edit/></Column>"
                         "<Column><Element>Note</Element><Title>Note</Title><WidthPercent>25"
                         "</WidthPercent><Edit Type=\"Event\"/></Column>"
                         "<Column><Element>Kind</Element><Title>Kind</Title><WidthPercent>25"
                         "</WidthPercent><Edit><Control Type=\"DropDownList\" Fill=\"GetKinds\">"
                         "<Kind><Name>Fixed</Name></Kind></Control></Edit></Column>"),
              "");
    // The rows are pushed under the name of the Get method just set, plus "Response", and before
    // the translator is attached.
    ASSERT_EQ(
        Send(ScriptedPeer::Envelope("GetRowsResponse", kPeer,
                                    Row("A", "<Size>1</Size><Note>n</Note><Kind>Folder</Kind>") +
                                        Row("B", "<Size>2</Size><Note>m</Note><Kind>Fixed</Kind>")),
             nullptr),
        win::S_OK);
    // Flag 0x10 is not set here, so attaching the translator fetches no rows; the reload test
    // counts on that when it expects exactly one GetRows.
    ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
    peer_->Reply("SetRows", "");
    peer_->Reply("GetKinds", "<Kind><Name>Disk</Name></Kind><Kind><Name>Folder</Name></Kind>");
  }

  // EXPECT is used because ASSERT can't stand in a function that returns a value; if the call
  // fails, the cell stays zero and the point is 0, 0.
  win::POINT CellCentre(int row, int column) {
    win::RECT cell{};
    EXPECT_TRUE(List().GetSubItemRect(row, column, win::LVIR_BOUNDS, &cell));
    return win::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  }
  void Click(int row, int column) {
    const win::POINT at = CellCentre(row, column);
    ui::ClickAt(List().m_hWnd, at.x, at.y);
    Settle();
  }
  // The Set requests the peer got.
  std::vector<std::string> SetRequests() {
    // Cutting at the first "<Row>" drops the method's start tag and whatever precedes the row,
    // while the closing "</m:SetRows>" stays and so appears in the expected texts. Each SetRows
    // must hold a "<Row>", since substr throws when find returns npos.
    std::vector<std::string> sets;
    for (const std::string& text : peer_->texts) {
      SOAPEnvelope request(text);
      if (request.GetBody().GetMethodName(false) == "SetRows") {
        const std::string body = xml_test::Xml(request.GetBody().GetMethodElement());
        sets.push_back(body.substr(body.find("<Row>")));
      }
    }
    return sets;
  }
  win::HWND Editor() { return List().GetEditor() ? List().GetEditor()->m_hWnd : nullptr; }
};

TEST_F(ListEditingTest, AClickSelectsASecondOpensTheEditBoxEnterCommits) {
  // A hook of the thread installed before the editor's sees what the editor's passes on.
  std::vector<int> keys;
  seen_keys = &keys;
  const win::HHOOK behind = win::SetWindowsHookEx(win::WH_KEYBOARD, RecordKey, nullptr, 0);
  // With row 1 highlighted, the first click on row 0 only moves the selection; the second finds
  // the row selected and opens the editor.
  List().HighlightRow(1);
  Click(0, 1);
  EXPECT_FALSE(List().IsEditing());
  EXPECT_EQ(List().GetFirstSelectedRow(), 0);
  Click(0, 1);
  ASSERT_TRUE(List().IsEditing());
  EXPECT_EQ(List().GetEditedColumn(), 1);
  // The editor holds the cell's text, all of it selected, and has the focus.
  EXPECT_EQ(List().GetEditor()->GetWindowText(), "1");
  // EM_GETSEL packs the start into the low word and the end into the high word, so 0 and 1 cover
  // the whole text "1". Typing then replaces it and gives "42", not "142".
  EXPECT_EQ(List().GetEditor()->SendMessage(win::EM_GETSEL), win::MAKELONG(0, 1));
  EXPECT_EQ(win::GetFocus(), Editor());
  ui::TypeText(Editor(), "42");
  Shot("edit box open");

  ui::PressKey(Editor(), win::VK_RETURN);
  Settle();
  // Enter committed and went no further.
  EXPECT_FALSE(List().IsEditing());
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(List().GetCellText(0, 1), "42");
  // The request carries the whole row, not just the edited cell: Title, Selected and Enabled are
  // written although the fill had none of them.
  EXPECT_EQ(SetRequests(),
            (std::vector<std::string>{"<Row><Name>A</Name><Title/><Selected>false</Selected>"
                                      "<Enabled>true</Enabled><Size>42</Size><Note>n</Note>"
                                      "<Kind>Folder</Kind></Row></m:SetRows>"}));
  EXPECT_EQ(win::GetFocus(), List().m_hWnd);
  // Without an editor, Enter reaches the hooks behind (and opens the last editable column).
  ui::PressKey(List().m_hWnd, win::VK_RETURN);
  EXPECT_EQ(keys, (std::vector<int>{win::VK_RETURN}));
  EXPECT_TRUE(win::UnhookWindowsHookEx(behind));
  // The pointer is cleared before keys goes out of scope, since the hook function writes through
  // it.
  seen_keys = nullptr;
  EXPECT_TRUE(List().IsEditing());
  EXPECT_EQ(List().GetEditedColumn(), 3);
}

TEST_F(ListEditingTest, EscapeCancelsAndTheSameTextSendsNothing) {
  List().HighlightRow(0);
  // Row 0 is already highlighted, so one click is enough to open the editor.
  Click(0, 1);
  ASSERT_TRUE(List().IsEditing());
  ui::TypeText(Editor(), "99");
  ui::PressKey(Editor(), win::VK_ESCAPE);
  Settle();
  EXPECT_FALSE(List().IsEditing());
  EXPECT_EQ(List().GetCellText(0, 1), "1");
  // Clicking elsewhere commits; the unchanged text sends nothing.
  Click(0, 1);
  ASSERT_TRUE(List().IsEditing());
  // This click also selects row 1, which is why F2 below opens the editor on item 1.
  Click(1, 0);
  EXPECT_FALSE(List().IsEditing());
  EXPECT_TRUE(SetRequests().empty());
  // F2 edits the selected row's last editable column.
  ui::PressKey(List().m_hWnd, win::VK_F2);
  EXPECT_TRUE(List().IsEditing());
  EXPECT_EQ(List().GetEditedItem(), 1);
}

TEST_F(ListEditingTest, ASetAnsweredWithAFaultRestoresTextAndIcon) {
  peer_->Fault("SetRows", "5", "Access is denied.");
  XMLListItem* item = List().GetItemObject(0);
  // Image 3 is the icon to come back; the pending image 5 set below must not remain after the
  // refusal.
  item->SetImage(1, 3);
  List().HighlightRow(0);
  Click(0, 1);
  ASSERT_TRUE(List().IsEditing());
  ui::TypeText(Editor(), "7");
  Binding().SetPendingImage(5);
  ui::PressKey(Editor(), win::VK_RETURN);
  Settle();
  EXPECT_EQ(SetRequests().size(), 1u);
  EXPECT_EQ(List().GetCellText(0, 1), "1");
  // The cell's text and the item's data are separate copies of the value, so both have to be
  // restored.
  EXPECT_EQ(item->Data().GetValue("Size"), "1");
  EXPECT_EQ(item->GetImage(1), 3);
}

TEST_F(ListEditingTest, AnEventColumnAsksTheHost) {
  List().HighlightRow(0);
  // Empties the record, so that the comparison below sees only the events of the click.
  control_->events.Take();
  // No answer: no editor opens, and the item goes to the peer as it is.
  Click(0, 2);
  EXPECT_FALSE(List().IsEditing());
  EXPECT_EQ(control_->events.Take(), (std::vector<std::string>{"Focus(1)", "Edit(Note)"}));
  ASSERT_EQ(SetRequests().size(), 1u);
  EXPECT_NE(SetRequests()[0].find("<Note>n</Note>"), std::string::npos);

  // The host's changed request for the same item is sent and shown.
  control_->events.edit_answer =
      ScriptedPeer::Envelope("SetRows", kPeer, Row("a", "<Size>1</Size><Note>host</Note>"));
  Click(0, 2);
  ASSERT_EQ(SetRequests().size(), 2u);
  // The host's text is sent as it stands, with its small "a", yet it counts as the same item as A:
  // names are compared without regard to case.
  EXPECT_EQ(SetRequests()[1], Row("a", "<Size>1</Size><Note>host</Note>") + "</m:SetRows>");
  EXPECT_EQ(List().GetCellText(0, 2), "host");

  // One that names another item, or another parent, is ignored: the built one is sent.
  for (const std::string& body : {Row("B", "<Note>other</Note>"),
                                  "<ParentPath>X</ParentPath>" + Row("A", "<Note>other</Note>")}) {
    // Both answers carry the note "other", so finding "host" in the request and in the cell shows
    // that nothing of them was used.
    control_->events.edit_answer = ScriptedPeer::Envelope("SetRows", kPeer, body);
    Click(0, 2);
    EXPECT_NE(SetRequests().back().find("<Name>A</Name>"), std::string::npos) << body;
    EXPECT_NE(SetRequests().back().find("<Note>host</Note>"), std::string::npos) << body;
    EXPECT_EQ(List().GetCellText(0, 2), "host") << body;
    EXPECT_EQ(List().GetItemObject(1)->Data().GetValue("Note"), "m") << body;
  }
}

TEST_F(ListEditingTest, ADropDownOffersFixedAndFilledEntries) {
  List().HighlightRow(0);
  Click(0, 3);
  ASSERT_TRUE(List().IsEditing());
  auto* combo = dynamic_cast<XMLComboControl*>(List().GetEditor());
  ASSERT_NE(combo, nullptr);
  std::vector<std::string> entries;
  for (int entry = 0; entry < combo->GetCount(); ++entry)
    entries.push_back(combo->GetLBText(entry));
  // The entry written in the column's definition comes first, then the peer's in the order of the
  // reply; "Folder" is therefore entry 2.
  EXPECT_EQ(entries, (std::vector<std::string>{"Fixed", "Disk", "Folder"}));
  // The entry equal to the cell's text is chosen.
  EXPECT_EQ(combo->GetCurSel(), 2);
  // The Fill request named the item.
  EXPECT_NE(peer_->texts.back().find("<ItemName>A</ItemName>"), std::string::npos);
  Shot("drop-down open");
  // The reply's registration is gone once the list is filled.
  const std::size_t sent = peer_->texts.size();
  ASSERT_EQ(
      Send(ScriptedPeer::Envelope("GetKindsResponse", kPeer, "<Kind><Name>Late</Name></Kind>"),
           nullptr),
      win::S_OK);
  EXPECT_EQ(peer_->texts.size(), sent + 1);  // passed on to the translator
  EXPECT_EQ(combo->GetCount(), 3);

  combo->SetCurSel(1);
  ui::PressKey(win::GetFocus(), win::VK_RETURN);
  Settle();
  EXPECT_FALSE(List().IsEditing());
  EXPECT_EQ(List().GetCellText(0, 3), "Disk");
  ASSERT_EQ(SetRequests().size(), 1u);
  EXPECT_NE(SetRequests()[0].find("<Kind>Disk</Kind>"), std::string::npos);
}

TEST_F(ListEditingTest, AStandingCommitReloadsAListThatFillsItself) {
  // The flag is added after SetUp attached the translator, so the only GetRows counted is the one
  // that follows the commit.
  List().SetStyleFlags(List().GetStyleFlags() | 0x10);
  peer_->Reply("GetRows", Row("A", "<Size>5</Size><Kind>Disk</Kind>"));
  const auto gets = [&] {
    return std::count_if(peer_->texts.begin(), peer_->texts.end(), [](const std::string& text) {
      return text.find("m:GetRows") != std::string::npos;
    });
  };
  // Commits without opening an editor; the result tells whether the peer accepted the value.
  EXPECT_TRUE(List().CommitEdit(0, 1, std::string("5")));
  Settle();
  EXPECT_EQ(gets(), 1);
  // The peer's rows replaced the list's: B did not come back.
  EXPECT_EQ(List().GetItemCount(), 1);
  EXPECT_EQ(List().GetCellText(0, 3), "Disk");
  // A refused commit reloads nothing.
  peer_->Fault("SetRows", "5", "Access is denied.");
  EXPECT_FALSE(List().CommitEdit(0, 1, std::string("6")));
  Settle();
  EXPECT_EQ(gets(), 1);
}

TEST_F(ListEditingTest, ARequestThatCannotBeWrittenPutsTheOldValueBack) {
  // An element name can't contain a space, so building the row fails before anything is sent, and
  // the value already changed must be undone locally.
  Binding().SetItemElementName("no item");
  EXPECT_FALSE(Binding().CommitEdit(0, 1, std::string("5")));
  EXPECT_EQ(List().GetCellText(0, 1), "1");
  EXPECT_EQ(List().GetItemObject(0)->Data().GetValue("Size"), "1");
  EXPECT_TRUE(SetRequests().empty());
}

}  // namespace
