/*
 * Checks the tree control on a ScriptedTree, whose children for each path are set by Script and
 * whose fetches are recorded in `filled`. Tests of on-demand loading script the tree before
 * Initialize, since that call asks for the top level, and run Settle to let the posted work
 * happen. The others call FillChildren directly and need neither. Items are looked up by path,
 * which still works after a refresh has replaced them.
 */
#include "controls/window/talvora_tree_control.h"

#include <gtest/gtest.h>

#include "controls/testing/scripted_tree.h"
#include "controls/window/checked_tree_item.h"
#include "controls/window/control_messages.h"
#include "controls/window/tests/window_fixture.h"
#include "platform/ui/input.h"

namespace {

// Without TVS_LINESATROOT the top-level items would have no expand buttons, and ClickButton would
// have nothing to hit on them.
constexpr win::DWORD kTreeStyle = win::WS_CHILD | win::WS_VISIBLE | win::TVS_HASBUTTONS |
                                  win::TVS_HASLINES | win::TVS_LINESATROOT;
constexpr int kTreeX = 10;
constexpr int kTreeY = 10;

class TreeControlTest : public ControlWindowTest {
 protected:
  std::unique_ptr<ScriptedTree> MakeTree(win::DWORD flags) {
    auto tree = std::make_unique<ScriptedTree>(flags);
    EXPECT_TRUE(tree->Create(kTreeStyle, win::RECT{kTreeX, kTreeY, 250, 200}, parent_.get(), 5));
    return tree;
  }
  // Clicks the expand button of an item.
  static void ClickButton(ScriptedTree& tree, win::HTREEITEM item) {
    // The button is left of the label, so the click is placed from the label's edge, at half the
    // row's height. The item must be visible, or it has no rectangle.
    win::RECT label{};
    ASSERT_TRUE(tree.GetItemRect(item, &label, true));
    ui::ClickAt(tree, label.left - 10, (label.top + label.bottom) / 2);
  }
  static void ScriptSample(ScriptedTree& tree) {
    // The empty path is the root. Entries marked true have children to fetch, scripted under their
    // own paths; Delta, Zed and the others without the mark are leaves.
    tree.Script("", {{"Alpha", true}, {"Beta", true}, {"Delta"}});
    tree.Script("Alpha", {{"b", true}, {"Zed"}});
    tree.Script("Alpha\\b", {{"c"}, {"d"}});
    tree.Script("Beta", {{"Gamma"}});
  }
};

TEST_F(TreeControlTest, PathsNameItemsFromTheRootIgnoringCase) {
  auto tree = MakeTree(0);
  // The literal "\\\\srv" is \\srv: the two leading backslashes belong to the name. Splitting a
  // path must not cut there, so the first component of \\srv\share\x is \\srv.
  tree->Script("", {{"A", true}, {"\\\\srv", true}});
  tree->FillChildren(win::TVI_ROOT);
  win::HTREEITEM a = tree->FindChild(win::TVI_ROOT, "a");
  tree->Script("A", {{"B"}});
  tree->FillChildren(a);
  win::HTREEITEM server = tree->FindItem("\\\\SRV");
  ASSERT_TRUE(server);
  tree->Script("\\\\srv", {{"share", true}});
  tree->FillChildren(server);
  tree->Script("\\\\srv\\share", {{"x"}});
  tree->FillChildren(tree->FindItem("\\\\srv\\share"));

  struct Case {
    std::string path;
    std::string found;  // the path of the item found; "-" for none
  } cases[] = {
      {"", ""},
      {"A\\b", "A\\B"},
      {"a\\B", "A\\B"},
      {"A\\c", "-"},
      {"\\\\srv\\share\\x", "\\\\srv\\share\\x"},
      {"\\\\srv\\SHARE", "\\\\srv\\share"},
  };
  for (const Case& c : cases) {
    win::HTREEITEM item = tree->FindItem(c.path);
    if (c.found == "-") {
      EXPECT_EQ(item, nullptr) << c.path;
      continue;
    }
    ASSERT_TRUE(item) << c.path;
    EXPECT_EQ(tree->GetItemPath(item), c.found) << c.path;
  }
  // The loop compares paths, and this one is empty; here the handle itself is checked to be the
  // root and not the first top-level item.
  EXPECT_EQ(tree->FindItem(""), win::TVI_ROOT);
  EXPECT_EQ(tree->GetFirstComponent("\\\\srv\\share\\x"), "\\\\srv");
  EXPECT_EQ(tree->GetFirstComponent("A\\b"), "A");
}

TEST_F(TreeControlTest, ChildrenComeOnDemandAndCollapsingDeletesThem) {
  auto tree = MakeTree(talvora_style::kFillsItself);
  ScriptSample(*tree);
  tree->Initialize(nullptr);
  EXPECT_EQ(tree->fill_calls, 0) << "the top level is fetched later, like any level";
  Settle();
  EXPECT_EQ(tree->filled, (std::vector<std::string>{""}));
  win::HTREEITEM alpha = tree->FindItem("Alpha");
  ASSERT_TRUE(alpha);

  ClickButton(*tree, alpha);
  Settle();
  EXPECT_EQ(tree->filled, (std::vector<std::string>{"", "Alpha"})) << "asked once";
  EXPECT_TRUE(tree->IsExpanded(alpha));
  EXPECT_EQ(tree->GetChildCount(alpha), 2);
  Shot("expanded");

  ClickButton(*tree, alpha);
  Settle();
  EXPECT_FALSE(tree->IsExpanded(alpha));
  EXPECT_EQ(tree->GetChildCount(alpha), 0);
  // No children are left but the flag is still 1, so the item keeps its button and can be expanded
  // again. Collapsing itself fetched nothing, as the unchanged size of `filled` shows.
  EXPECT_EQ(tree->GetChildrenFlag(alpha), 1) << "the button stays";
  EXPECT_EQ(tree->filled.size(), 2u);

  // Gamma's branch has nothing: its fill removes the button.
  tree->Script("Beta", {});
  win::HTREEITEM beta = tree->FindItem("Beta");
  ClickButton(*tree, beta);
  Settle();
  EXPECT_EQ(tree->GetChildrenFlag(beta), 0);
  Shot("empty-branch");
}

TEST_F(TreeControlTest, InputDuringAPendingOperationChangesNothingAndShowsTheWaitCursor) {
  auto tree = MakeTree(talvora_style::kFillsItself | talvora_style::kDeleteKey);
  ScriptSample(*tree);
  tree->Initialize(nullptr);
  Settle();
  win::HTREEITEM delta = tree->FindItem("Delta");
  tree->mfc::CTreeCtrl::SelectItem(delta);
  // Asked for with false, the expansion is posted and stays pending until Settle, so the click and
  // keys below arrive while the tree is waiting.
  tree->RequestExpand(tree->FindItem("Alpha"), false);

  win::RECT beta{};
  tree->GetItemRect(tree->FindItem("Beta"), &beta, true);
  ui::ClickAt(*tree, beta.left + 2, beta.top + 2);
  ui::PressKey(*tree, win::VK_UP);
  ui::PressKey(*tree, win::VK_DELETE);
  // The click or the up key would have moved the selection from Delta, and the delete key would
  // have left fewer than three items.
  EXPECT_EQ(tree->GetSelectedItem(), delta);
  EXPECT_EQ(tree->GetCount(), 3u);
  EXPECT_EQ(win::GetCursor(), win::LoadCursor(nullptr, win::IDC_WAIT));
  Shot("pending");

  Settle();
  EXPECT_EQ(tree->GetPendingOperation(), TalvoraTreeControl::kNone);
  // Alpha's two children now stand above Beta, so its old rectangle is out of date. The same kind
  // of click works once nothing is pending.
  tree->GetItemRect(tree->FindItem("Beta"), &beta, true);
  ui::ClickAt(*tree, beta.left + 2, beta.top + 2);
  EXPECT_EQ(tree->GetSelectedItem(), tree->FindItem("Beta"));
}

TEST_F(TreeControlTest, RefreshRestoresExpandedItemsAndTheSelectedPath) {
  auto tree = MakeTree(talvora_style::kFillsItself | talvora_style::kRemembersExpansion);
  ScriptSample(*tree);
  tree->Initialize(nullptr);
  Settle();
  ClickButton(*tree, tree->FindItem("Alpha"));
  Settle();
  ClickButton(*tree, tree->FindItem("Alpha\\b"));
  Settle();
  win::RECT delta{};
  tree->GetItemRect(tree->FindItem("Delta"), &delta, true);
  ui::ClickAt(*tree, delta.left + 2, delta.top + 2);
  ASSERT_EQ(tree->GetItemPath(tree->GetSelectedItem()), "Delta");

  ui::PressKey(*tree, win::VK_F5);
  Settle();
  // A refresh fetches the items anew, so finding c shows that Alpha and then b were expanded
  // again, each level being fetched before the next.
  ASSERT_TRUE(tree->FindItem("Alpha\\b\\c")) << "fetched again";
  EXPECT_TRUE(tree->IsExpanded(tree->FindItem("Alpha")));
  EXPECT_TRUE(tree->IsExpanded(tree->FindItem("Alpha\\b")));
  EXPECT_FALSE(tree->IsExpanded(tree->FindItem("Beta")));
  EXPECT_EQ(tree->GetItemPath(tree->GetSelectedItem()), "Delta");
  Shot("refreshed");

  // When the selected path is gone, the first visible item is selected.
  tree->Script("", {{"Alpha", true}, {"Beta", true}});
  ui::PressKey(*tree, win::VK_F5);
  Settle();
  EXPECT_EQ(tree->GetSelectedItem(), tree->GetFirstVisibleItem());
  EXPECT_EQ(tree->GetItemPath(tree->GetSelectedItem()), "Alpha");
}

TEST_F(TreeControlTest, SortingFromTheRootKeepsTheTopLevelOrder) {
  auto tree = MakeTree(0);
  tree->Script("", {{"b"}, {"a"}});
  tree->FillChildren(win::TVI_ROOT);
  tree->Script("b", {{"y"}, {"x"}});
  tree->FillChildren(tree->FindItem("b"));
  // Both levels were filled in the opposite order to their ranks. Sorted, the top level would
  // start with a; it still starts with b, while the children of b change from y, x to x, y.
  tree->Rank("a", 1);
  tree->Rank("b", 2);
  tree->Rank("x", 1);
  tree->Rank("y", 2);
  tree->SortChildren(win::TVI_ROOT, true);
  EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "b");
  win::HTREEITEM first_child = tree->GetChildItem(tree->FindItem("b"));
  EXPECT_EQ(tree->GetItemText(first_child), "x");
  EXPECT_GT(tree->compare_calls, 0);
}

TEST_F(TreeControlTest, EmptyTextShowsUnderlinedOnlyWhileFocusedAndGoesWithTheFirstItem) {
  auto tree = MakeTree(talvora_style::kUnderlineEmptyText);
  tree->SetEmptyText("Nothing to show");
  tree->Initialize(nullptr);
  Settle();
  EXPECT_TRUE(tree->ShowsEmptyText());
  // The text starts 3 pixels in; the dotted line runs along the row a line of the font below
  // (the rectangle's bottom is one pixel below the text).
  int y = kTreeY + 3 + StockLine();
  auto line = [&](const QImage& shot) {
    std::string pixels;
    for (int x = kTreeX + 3; x < kTreeX + 3 + 10; ++x)
      pixels += (shot.pixel(x, y) & 0xFFFFFF) == 0 ? '#' : '.';
    return pixels;
  };
  EXPECT_EQ(line(Shot("unfocused")), "..........");
  tree->SetFocus();
  EXPECT_EQ(line(Shot("focused")), "#.#.#.#.#.");
  parent_->SetFocus();
  EXPECT_EQ(line(Shot("unfocused-again")), "..........");

  tree->Script("", {{"Item"}});
  tree->FillChildren(win::TVI_ROOT);
  EXPECT_FALSE(tree->ShowsEmptyText());
  Shot("with-item");
  // Naming the base class goes round the tree's own DeleteAllItems; the text still returns and the
  // parent still hears of the deletion.
  tree->mfc::CTreeCtrl::DeleteAllItems();
  EXPECT_TRUE(tree->ShowsEmptyText());
  EXPECT_FALSE(parent_->Messages(talvora_message::kItemDeleted).empty());
}

}  // namespace
