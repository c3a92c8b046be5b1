#include "controls/request/tree_processes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/request/tests/tree_fixture.h"
#include "platform/ui/input.h"

namespace {

using Lines = std::vector<std::string>;

std::string Checked(bool checked) {
  return std::string("<Selected>") + (checked ? "true" : "false") + "</Selected>";
}

// An item's elements as the tree writes them all (the title is empty when it is the name).
std::string Written(bool checked) {
  return "<Title/>" + Checked(checked) + "<Enabled>true</Enabled>";
}

class TreeRequestsTest : public TreeFixture {
 protected:
  // C: with a folder and a file, D: empty, E: a file of the top level.
  void UseDrives() {
    levels[""] = Branch("C:") + Branch("D:") + Node("E.txt");
    levels["C:"] = Branch("Data") + Node("boot.ini");
    levels["C:\\Data"] = Node("a.txt") + Node("b.txt");
  }
};

TEST_F(TreeRequestsTest, ExpandingFetchesEachLevelOnceAndChecksCarryDownAndUp) {
  UseDrives();
  InitializeFilling("00010010");
  EXPECT_EQ(asked, Lines{""});
  EXPECT_EQ(Outline(), (Lines{"-C:", "-D:", "-E.txt"}));
  EXPECT_EQ(control_->events.Take(), Lines{"Enumerated(,)"});

  Expand("C:");
  Tree().Expand(At("C:"), win::TVE_COLLAPSE);
  Settle();
  Expand("C:");
  EXPECT_EQ(asked, (Lines{"", "C:"}));
  EXPECT_EQ(control_->events.Take(), Lines{"Enumerated(,C:)"});
  // A branch that brings no children loses its button and is not asked again.
  Expand("D:");
  Expand("D:");
  EXPECT_EQ(asked, (Lines{"", "C:", "D:"}));
  EXPECT_EQ(Tree().GetChildrenFlag(At("D:")), 0);
  control_->events.Take();

  // Checking a folder checks what is loaded below it, and what comes later; its ancestors are
  // partly checked.
  Toggle("C:\\Data");
  EXPECT_EQ(control_->events.Take(), Lines{"Selected(C:,Data,1)"});
  Expand("C:\\Data");
  EXPECT_EQ(Outline(), (Lines{"~C:*", "  +Data*", "    +a.txt", "    +b.txt", "  -boot.ini",
                              "-D:", "-E.txt"}));
  Shot("checked");

  // A Get of the checked items writes the partly checked branch too, with Recurse; without it
  // only checked items.
  EXPECT_EQ(
      Result("GetTree", "<SelectedOnly>1</SelectedOnly><Recurse>1</Recurse>"),
      "<ParentPath/>" + Node("C:", Written(false),
                             Node("Data", Written(true),
                                  Node("a.txt", Written(true)) + Node("b.txt", Written(true)))));
  EXPECT_EQ(Result("GetTree", "<SelectedOnly>1</SelectedOnly>"), "<ParentPath/>");
  EXPECT_EQ(Result("GetTree", "<ParentPath>C:</ParentPath><Name/>"),
            "<ParentPath>C:</ParentPath>" + Node("Data", "", std::string()) + Node("boot.ini"));
  // The item's own data, under its parent's path.
  EXPECT_EQ(Result("GetTree",
                   "<ParentPath>c:\\data</ParentPath><ParentDataOnly>1</ParentDataOnly>"
                   "<Name/><Selected/>"),
            "<ParentPath>C:</ParentPath>" + Node("Data", Checked(true), std::string()));
  EXPECT_EQ(Result("GetTree", "<ParentPath>C:\\Nowhere</ParentPath>"), "fault 87");
  EXPECT_EQ(Result("GetTree", "<ParentDataOnly>1</ParentDataOnly>"), "fault 87");
}

TEST_F(TreeRequestsTest, TheRootFillOfATreeThatKeepsItsSelectionLoadsTheCheckedItemsBelow) {
  UseDrives();
  selected_levels[""] =
      Node("C:", Checked(false), Node("Data", Checked(false), Node("b.txt", Checked(true))));
  InitializeFilling("00010110");
  EXPECT_EQ(asked, (Lines{"", " (selected)"}));
  EXPECT_EQ(Outline(), (Lines{"~C:", "  ~Data", "    +b.txt", "-D:", "-E.txt"}));
  // Expanding C: still asks for all of its children, which merge with those shown.
  Expand("C:");
  EXPECT_EQ(asked, (Lines{"", " (selected)", "C:"}));
  EXPECT_EQ(Outline(), (Lines{"~C:*", "  ~Data", "    +b.txt", "  -boot.ini", "-D:", "-E.txt"}));
}

TEST_F(TreeRequestsTest, ARefreshKeepsWhatComesAgainAndReplacesWhatChangedKind) {
  UseDrives();
  InitializeFilling("00010110");
  Expand("C:");
  Toggle("C:\\boot.ini");
  ASSERT_EQ(Outline(), (Lines{"~C:*", "  -Data", "  +boot.ini", "-D:", "-E.txt"}));
  // Data becomes a file, boot.ini stays, new.txt is new, D: is gone; the peer says nothing of
  // boot.ini's check.
  levels[""] = Branch("C:") + Node("E.txt") + Node("F.txt");
  levels["C:"] = Node("boot.ini") + Node("Data") + Node("new.txt");
  Tree().CTreeCtrl::SelectItem(nullptr);
  ui::PressKey(Tree().m_hWnd, win::VK_F5);
  Settle();
  EXPECT_EQ(Outline(), (Lines{"~C:*", "  +boot.ini", "  -Data", "  -new.txt", "-E.txt", "-F.txt"}));
  EXPECT_TRUE(Tree().IsLeaf(At("C:\\Data")));
  EXPECT_EQ(Tree().GetPendingOperation(), TalvoraTreeControl::kNone);
}

TEST_F(TreeRequestsTest, SelectTreeChecksAnItemAllItemsOrOneNotLoadedYet) {
  UseDrives();
  InitializeFilling("00010110");
  control_->events.Take();
  // A path not loaded yet is answered at once and checked, and made the caret, once it loads.
  EXPECT_EQ(Result("SelectTree", "<Path>C:\\Data\\b.txt</Path><Hilite>1</Hilite>"), "");
  Settle();
  EXPECT_EQ(Outline(), (Lines{"~C:*", "  ~Data*", "    -a.txt", "    +b.txt", "  -boot.ini",
                              "-D:", "-E.txt"}));
  EXPECT_EQ(Tree().GetSelectedItem(), At("C:\\Data\\b.txt"));
  EXPECT_EQ(Result("SelectTree", "<Path>C:\\Nothing</Path><ItemIndex>0</ItemIndex>"), "fault 87");

  // An empty path with Select true checks every item and highlights none.
  Tree().CTreeCtrl::SelectItem(nullptr);
  EXPECT_EQ(Result("SelectTree", "<Path/><Select>1</Select><Hilite>1</Hilite>"), "");
  EXPECT_EQ(Outline(), (Lines{"+C:*", "  +Data*", "    +a.txt", "    +b.txt", "  +boot.ini",
                              "+D:", "+E.txt"}));
  EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
  EXPECT_EQ(Result("SelectTree", "<Path>E.txt</Path><Select>0</Select>"), "");
  EXPECT_EQ(control_->events.Take().back(), "Selected(,E.txt,0)");

  // Without bits 0x110 a path that is not there fails.
  ASSERT_EQ(Result("InitializeTree", "<TalvoraStyleFlags>00010010</TalvoraStyleFlags>"), "");
  EXPECT_EQ(Result("SelectTree", "<Path>C:\\Other</Path>"), "fault 87");
}

TEST_F(TreeRequestsTest, CountTreeCountsByTheFilters) {
  ASSERT_EQ(Result("InitializeTree", "<TalvoraStyleFlags>00010000</TalvoraStyleFlags>"), "");
  Fill(Node("A", "", Node("A1", "", Node("A11") + Node("A12")) + Node("A2")) + Node("B") +
       Node("C", Checked(true), ""));
  Tree().Expand(At("A"), win::TVE_EXPAND);
  Tree().Expand(At("A\\A1"), win::TVE_EXPAND);
  Tree().CTreeCtrl::SelectItem(At("A\\A1\\A12"));
  const struct {
    const char* body;
    const char* count;
  } cases[] = {
      {"", "3"},
      {"<Recurse>1</Recurse>", "7"},
      {"<LeavesOnly>1</LeavesOnly><Recurse>1</Recurse>", "4"},
      {"<BranchesOnly>1</BranchesOnly><Recurse>1</Recurse>", "3"},
      {"<BranchesOnly>1</BranchesOnly><LeavesOnly>1</LeavesOnly><Recurse>1</Recurse>", "0"},
      {"<SelectedOnly>1</SelectedOnly>", "1"},
      {"<ParentPath>A</ParentPath><HilitedOnly>1</HilitedOnly>", "0"},
      {"<ParentPath>A</ParentPath><HilitedOnly>1</HilitedOnly><Recurse>1</Recurse>", "1"},
      {"<ParentPath>A\\A1</ParentPath><HilitedOnly>1</HilitedOnly>", "1"},
      {"<HilitedOnly>1</HilitedOnly><BranchesOnly>1</BranchesOnly>", "0"},
      {"<ParentPath>A\\A1\\A12</ParentPath><ParentDataOnly>1</ParentDataOnly>", "1"},
      {"<ParentPath>B</ParentPath><ParentDataOnly>1</ParentDataOnly><HilitedOnly>1</HilitedOnly>",
       "0"},
      {"<ParentDataOnly>1</ParentDataOnly>", "1"},
      {"<ParentDataOnly>1</ParentDataOnly><LeavesOnly>1</LeavesOnly>", "0"},
      {"<ParentDataOnly>1</ParentDataOnly><HilitedOnly>1</HilitedOnly>", "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Result("CountTree", c.body), std::string("<Count>") + c.count + "</Count>") << c.body;
  EXPECT_EQ(Result("CountTree", "<ParentPath>Z</ParentPath>"), "fault 87");
}

TEST_F(TreeRequestsTest, ClearTreeEmptiesKeepsOrRemovesAnItem) {
  UseDrives();
  InitializeFilling("00010010");
  Expand("C:");
  Expand("C:\\Data");
  // Keeping C:\Data: its children go, and a later expansion fetches them again.
  EXPECT_EQ(Result("ClearTree", "<ParentPath>C:\\Data</ParentPath>"), "");
  EXPECT_EQ(Outline(), (Lines{"-C:*", "  -Data", "  -boot.ini", "-D:", "-E.txt"}));
  Expand("C:\\Data");
  EXPECT_EQ(asked, (Lines{"", "C:", "C:\\Data", "C:\\Data"}));
  // DeleteParent removes a leaf.
  EXPECT_EQ(
      Result("ClearTree", "<ParentPath>C:\\boot.ini</ParentPath><DeleteParent>1</DeleteParent>"),
      "");
  EXPECT_EQ(Tree().FindItem("C:\\boot.ini"), nullptr);
  EXPECT_EQ(Result("ClearTree", "<ParentPath>Q:</ParentPath>"), "fault 87");
  // An empty path with DeleteParent empties the tree, which asks for its top level again.
  levels.erase("");
  EXPECT_EQ(Result("ClearTree", "<ParentPath/><DeleteParent>1</DeleteParent>"), "");
  EXPECT_EQ(Outline(), Lines{});
  EXPECT_EQ(asked.back(), "");
}

TEST_F(TreeRequestsTest, HiddenItemsLeaveWithTheirSubtreesAndComeBackUnderTheirParents) {
  ASSERT_EQ(Result("InitializeTree", "<TalvoraStyleFlags>00010000</TalvoraStyleFlags>"), "");
  Fill(Node("A", "<Title>First</Title>", Node("x", "<Kind>tmp</Kind>", Node("x1")) + Node("y")) +
       Node("B", "<Kind>tmp</Kind>") + Node("C"));
  ASSERT_EQ(Result("SelectTree", "<Path>A</Path>"), "");
  ASSERT_EQ(Result("SelectTree", "<Path>B</Path>"), "");
  control_->events.Take();
  const std::string hide = "<ElementName>Kind</ElementName><ElementValue>tmp</ElementValue>";
  EXPECT_EQ(Result("ShowTreeItems", hide + "<Hide>1</Hide>"), "");
  EXPECT_EQ(Outline(), (Lines{"+A", "  +y", "-C"}));
  // The checked ones are reported deselected.
  EXPECT_EQ(control_->events.Take(),
            (Lines{"Selected(A\\x,x1,0)", "Selected(A,x,0)", "Selected(,B,0)"}));
  // Paths are made of names, not titles; hidden items are not written.
  EXPECT_EQ(Result("GetTree", "<ParentPath>A</ParentPath><Name/>"),
            "<ParentPath>A</ParentPath>" + Node("y"));
  // Items that arrive later are held too.
  Fill(Node("D", "<Kind>tmp</Kind>"));
  EXPECT_EQ(Outline(), (Lines{"+A", "  +y", "-C"}));

  Tree().SetItemCheck(At("C"), check_state::kChecked, true);
  EXPECT_EQ(Result("ShowTreeItems", hide + "<Hide>0</Hide>"), "");
  // Back as the last children: checked under a checked parent, unchecked at the top level.
  EXPECT_EQ(Outline(), (Lines{"+A", "  +y", "  +x", "    +x1", "+C", "-B", "-D"}));
}

TEST_F(TreeRequestsTest, AGetResponseNamesTheItemElement) {
  ASSERT_EQ(Result("InitializeTree", ""), "");
  Fill("<ParentPath/>" + Node("A"));
  EXPECT_EQ(Binding().GetItemElementName(), "Node");
  ASSERT_EQ(Send(ScriptedPeer::Envelope("GetTreeResponse", kTalvoraControlsNamespace,
                                        "<Application><Name>W</Name></Application>"),
                 nullptr),
            win::S_OK);
  EXPECT_EQ(Binding().GetItemElementName(), "Application");
  EXPECT_EQ(Outline(), (Lines{"-A", "-W"}));
  // A disabled item's check box does not toggle.
  Fill(Node("V", "<Enabled>false</Enabled>"));
  Tree().ToggleCheck(Tree().GetData(At("V")));
  EXPECT_EQ(Tree().GetItemCheck(At("V")), check_state::kUnchecked);
  EXPECT_FALSE(Tree().GetData(At("V"))->IsEnabled());
  // A Set into an item that is not there fails and reads nothing.
  EXPECT_EQ(Result("SetTree", "<ParentPath>Q</ParentPath>" + Node("Z")), "fault 87");
}

}  // namespace
