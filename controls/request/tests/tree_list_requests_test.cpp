/*
 * Tests a tree list, in which a list shows one row for each tree item whose ancestors are all
 * expanded. Initialize comes first in each test, as it names the peer's messages, namespace and
 * columns; Set then fills the tree, and Rows reads the list side back as text. Actions are made on
 * either half, by key, selection, edit or request, and the other half is checked after Settle.
 */
#include "controls/request/treelist_processes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/request/tests/control_requests_fixture.h"
#include "controls/request/tests/tree_fixture.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/treelist/xml_tree_list_control.h"
#include "platform/ui/input.h"

namespace {

using Lines = std::vector<std::string>;

// Initialize gives this namespace to the control, and Set and Ask have to use the same one.
constexpr char kPeer[] = "urn:peer";

class TreeListRequestsTest : public ControlRequestsTest<XMLTreeListControl> {
 protected:
  void SetUp() override {
    XMLControl::RegisterTreeListRequests();
    ControlRequestsTest::SetUp();
  }
  std::unique_ptr<XMLTreeListControl> MakeWindow(mfc::CWnd* parent) override {
    auto list = std::make_unique<XMLTreeListControl>();
    if (!list->Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT | win::LVS_SINGLESEL,
                      win::RECT{10, 10, 340, 250}, parent, 7))
      return nullptr;
    list->InitializeXML();
    return list;
  }
  std::string GetName() const override { return "GetTreeList"; }
  std::string SetName() const override { return "SetTreeList"; }

  XMLTreeListControl& List() { return TheWindow(); }
  XMLTreeControl& Tree() { return *List().GetTree(); }

  // Name and Size columns, Size editable; the peer in its own namespace.
  void Initialize(const std::string& flags) {
    ASSERT_EQ(Result("InitializeTreeList",
                     "<Get>GetNodes</Get><Set>SetNodes</Set><Namespace>" + std::string(kPeer) +
                         "</Namespace><TalvoraStyleFlags>" + flags +
                         "</TalvoraStyleFlags>"
                         "<Column><Element>Name</Element><Title>Name</Title><WidthPercent>50"
                         "</WidthPercent></Column>"
                         "<Column><Element>Size</Element><Title>Size</Title><WidthPercent>50"
                         "</WidthPercent><Edit/></Column>"),
              "");
  }
  // Fills the tree with a GetNodesResponse, the form in which the peer would answer the control's
  // own Get, so items can be loaded without a translator. It is not the SetTreeList request.
  void Set(const std::string& body) {
    ASSERT_EQ(Send(ScriptedPeer::Envelope("GetNodesResponse", kPeer, body), nullptr), win::S_OK);
    Settle();
  }
  // Each row's cells, separated by "|".
  Lines Rows() {
    Lines rows;
    for (int row = 0; row < List().GetItemCount(); ++row)
      rows.push_back(List().GetCellText(row, 0) + "|" + List().GetCellText(row, 1));
    return rows;
  }
  // The user presses `key` on the item: + expands, - collapses.
  void Press(const std::string& path, int key) {
    // The key acts on the selected item, so the selection has to come first. A path that is not
    // found gives null, which clears the selection instead. The qualified name calls the base
    // class's SelectItem directly.
    Tree().CTreeCtrl::SelectItem(Tree().FindItem(path));
    ui::PressKey(Tree().m_hWnd, key);
    Settle();
  }
  // Without `sub_tree` the item is a leaf; with it, a branch that carries its children along.
  static std::string Sized(const std::string& name,
                           const std::string& size,
                           const std::optional<std::string>& sub_tree = std::nullopt) {
    return Node(name, "<Size>" + size + "</Size>", sub_tree);
  }
};

TEST_F(TreeListRequestsTest, RowsFollowTheTreeAsItemsExpandAndCollapse) {
  Initialize("00000000");
  Set("<ParentPath/>" +
      Sized("A", "1", Sized("A1", "11", Sized("A11", "111")) + Sized("A2", "12")) +
      Sized("B", "2"));
  // A Set into the root builds every row with the columns' values.
  EXPECT_EQ(Rows(), (Lines{"A|1", "B|2"}));
  EXPECT_EQ(Tree().GetItemHeight(), 14);

  Press("A", win::VK_ADD);
  EXPECT_EQ(Rows(), (Lines{"A|1", "A1|11", "A2|12", "B|2"}));
  Press("A\\A1", win::VK_ADD);
  EXPECT_EQ(Rows(), (Lines{"A|1", "A1|11", "A11|111", "A2|12", "B|2"}));
  Press("A", win::VK_SUBTRACT);
  EXPECT_EQ(Rows(), (Lines{"A|1", "B|2"}));
  // Expanding again brings back the rows of the child expanded before.
  Press("A", win::VK_ADD);
  EXPECT_EQ(Rows(), (Lines{"A|1", "A1|11", "A11|111", "A2|12", "B|2"}));

  // Selecting a row selects its tree item, and the other way round.
  List().HighlightRow(3);
  Settle();
  // The five rows are A, A1, A11, A2 and B, counted from 0, so row 3 has to lead to A2, and
  // selecting B below has to lead back to row 4.
  EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindItem("A\\A2"));
  Tree().CTreeCtrl::SelectItem(Tree().FindItem("B"));
  Settle();
  EXPECT_EQ(List().GetFirstSelectedRow(), 4);

  // Deleting an expanded item's row removes its descendants' rows.
  EXPECT_TRUE(List().DeleteItem(1));
  // Row 1 is A1, and A11 in row 2 goes with it; the tree loses the item too, not just the list its
  // row.
  EXPECT_EQ(Rows(), (Lines{"A|1", "A2|12", "B|2"}));
  EXPECT_EQ(Tree().FindItem("A\\A1"), nullptr);
  // A Set into an expanded item shows its rows at once.
  Set("<ParentPath>A</ParentPath>" + Sized("A3", "13"));
  // A3 lands after A's last child and before B, so a new row goes in at its tree position, not at
  // the end of the list.
  EXPECT_EQ(Rows(), (Lines{"A|1", "A2|12", "A3|13", "B|2"}));
  // Clearing an item's children takes their rows.
  EXPECT_EQ(Result("ClearTreeList", "<ParentPath>A</ParentPath>"), "");
  EXPECT_EQ(Rows(), (Lines{"A|1", "B|2"}));
}

TEST_F(TreeListRequestsTest, TheListScrollsWithTheTree) {
  Initialize("00000000");
  std::string items;
  // The window is 240 pixels high and a row 14, so at most 17 rows fit and selecting the last of
  // 40 items has to scroll.
  for (int item = 0; item < 40; ++item)
    items += Sized("N" + std::to_string(item), std::to_string(item));
  Set("<ParentPath/>" + items);
  ASSERT_EQ(List().GetItemCount(), 40);
  Tree().CTreeCtrl::SelectItem(Tree().FindItem("N39"));
  Settle();
  // Without this check the test would also pass if nothing had scrolled, since both sides of the
  // next comparison would be 0.
  ASSERT_GT(List().RowOfItem(Tree().GetFirstVisibleItem()), 0);
  EXPECT_EQ(List().GetTopIndex(), List().RowOfItem(Tree().GetFirstVisibleItem()));
  EXPECT_EQ(List().GetFirstSelectedRow(), 39);
}

TEST_F(TreeListRequestsTest, HiddenItemsLeaveTheirRowsAndLaterOnesStayOut) {
  Initialize("00000000");
  Set("<ParentPath/>" + Sized("A", "1") + Sized("B", "2"));
  const std::string filter = "<ElementName>Size</ElementName><ElementValue>2</ElementValue>";
  // The filter matches on the Size element: B has 2 and leaves, A has 1 and stays.
  EXPECT_EQ(Result("ShowTreeListItems", filter + "<Hide>1</Hide>"), "");
  EXPECT_EQ(Rows(), Lines{"A|1"});
  Set("<ParentPath/>" + Sized("C", "2") + Sized("D", "4"));
  // The filter stays in force after the request, so C, arriving with Size 2, gets no row, while D
  // with 4 does.
  EXPECT_EQ(Rows(), (Lines{"A|1", "D|4"}));
  EXPECT_EQ(Result("ShowTreeListItems", filter + "<Hide>0</Hide>"), "");
  // Items shown again are appended behind their siblings, not put back in their old places: B was
  // second and now follows D.
  EXPECT_EQ(Rows(), (Lines{"A|1", "D|4", "B|2", "C|2"}));
}

TEST_F(TreeListRequestsTest, RowsAreTallerWithIcons) {
  Initialize("00000002");
  EXPECT_EQ(Tree().GetItemHeight(), 18);
  // Initializing the same window again has to undo the taller rows, not only leave out the icons.
  Initialize("00000000");
  EXPECT_EQ(Tree().GetItemHeight(), 14);
}

TEST_F(TreeListRequestsTest, AnEditOfTheSecondColumnGoesToThePeerAndAFaultRestoresIt) {
  Initialize("00010000");
  Set("<ParentPath/>" + Sized("A", "1", Sized("A1", "11")) + Sized("B", "2"));
  ASSERT_EQ(control_xml_->put_Translator(translator_.Get()), win::S_OK);
  Press("A", win::VK_ADD);
  ASSERT_EQ(Rows(), (Lines{"A|1", "A1|11", "B|2"}));

  peer_->Reply("SetNodes", "");
  List().HighlightRow(1);
  // Row 1 is A1 and column 1 is Size, the only column initialized with an Edit element.
  ASSERT_TRUE(List().BeginEdit(1, 1));
  ui::TypeText(List().GetEditor()->m_hWnd, "42");
  Shot("editor open");
  ui::PressKey(List().GetEditor()->m_hWnd, win::VK_RETURN);
  Settle();
  // The typed text replaces the old 11 rather than being added to it.
  EXPECT_EQ(Rows(), (Lines{"A|1", "A1|42", "B|2"}));
  ASSERT_FALSE(peer_->texts.empty());
  EXPECT_NE(peer_->texts.back().find(":SetNodes"), std::string::npos);
  // An edit is sent under the parent's path, with the item itself named inside its Node element,
  // not under the full path A\A1.
  EXPECT_NE(peer_->texts.back().find("<ParentPath>A</ParentPath><Node><Name>A1</Name>"),
            std::string::npos)
      << peer_->texts.back();
  EXPECT_NE(peer_->texts.back().find("<Size>42</Size>"), std::string::npos);
  // The peer's Get sees the tree item's new value.
  EXPECT_NE(Ask("GetNodes", "<ParentPath>A</ParentPath>", kPeer).body.find("<Size>42</Size>"),
            std::string::npos);

  // Enter pressed in the tree edits the selected row's editable column.
  peer_->Fault("SetNodes", "5", "Access is denied.");
  Tree().CTreeCtrl::SelectItem(Tree().FindItem("B"));
  Settle();
  ui::PressKey(Tree().m_hWnd, win::VK_RETURN);
  ASSERT_TRUE(List().IsEditing());
  // With A expanded, B is row 2. Column 1 is picked because Name in column 0 cannot be edited.
  EXPECT_EQ(List().GetEditedItem(), 2);
  EXPECT_EQ(List().GetEditedColumn(), 1);
  ui::TypeText(List().GetEditor()->m_hWnd, "7");
  ui::PressKey(List().GetEditor()->m_hWnd, win::VK_RETURN);
  Settle();
  // The peer refused the 7, so B shows 2 again, while A1 keeps the 42 accepted earlier.
  EXPECT_EQ(Rows(), (Lines{"A|1", "A1|42", "B|2"}));
}

TEST_F(TreeListRequestsTest, SelectAndCountActOnTheTreePart) {
  Initialize("00010000");
  Set("<ParentPath/>" + Sized("A", "1", Sized("A1", "11") + Sized("A2", "12")) + Sized("B", "2"));
  EXPECT_EQ(Result("SelectTreeList", "<Path>A\\A1</Path>"), "");
  // A1 is checked and A2 is not, which leaves their parent partly checked. A was never expanded,
  // so the request reaches an item that has no row.
  EXPECT_EQ(Tree().GetItemCheck(Tree().FindItem("A")), check_state::kPartial);
  // Only A1 counts; A, being partly checked, does not add to the number.
  EXPECT_EQ(Result("CountTreeList", "<SelectedOnly>1</SelectedOnly><Recurse>1</Recurse>"),
            "<Count>1</Count>");
  // A partly checked item does not show as checked in its row.
  EXPECT_FALSE(List().IsRowChecked(0));
  // A is written all the same, as the branch that leads to A1, while A2 and B are left out. Asking
  // for Name alone keeps Size out of the answer.
  EXPECT_EQ(
      Ask("GetNodes", "<SelectedOnly>1</SelectedOnly><Recurse>1</Recurse><Name/>", kPeer).body,
      "<ParentPath/>" + Node("A", "", Node("A1")));
}

}  // namespace
