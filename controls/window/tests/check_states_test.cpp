/*
 * Checks that a tree with check boxes keeps parents and children in step, where 0 is checked, 1
 * unchecked, 2 partly checked and 3 has no box. MakeTree inserts states just as given, so a parent
 * can start out of step with its children until the code under test recomputes it; States then
 * reads the result back as one digit per path. The last test compares the pixels of the state
 * images instead.
 */
#include "controls/window/checked_tree_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "controls/testing/scripted_tree.h"
#include "controls/window/checked_tree_item.h"
#include "controls/window/control_messages.h"
#include "controls/window/tests/window_fixture.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"

namespace {

constexpr win::DWORD kTreeStyle = win::WS_CHILD | win::WS_VISIBLE | win::TVS_HASBUTTONS |
                                  win::TVS_HASLINES | win::TVS_LINESATROOT;

class CheckStatesTest : public ControlWindowTest {
 protected:
  // A tree of `items` (path, state, in insertion order) with check boxes.
  std::unique_ptr<ScriptedTree> MakeTree(const std::vector<std::pair<std::string, int>>& items,
                                         win::DWORD flags = 0) {
    auto tree = std::make_unique<ScriptedTree>(talvora_style::kCheckBoxes | flags);
    EXPECT_TRUE(tree->Create(kTreeStyle, win::RECT{10, 10, 250, 230}, parent_.get(), 6));
    tree->Initialize(nullptr);
    for (const auto& [path, state] : items) {
      // The last backslash divides the parent's path from the item's own name. A parent therefore
      // has to come before its children in `items`, or the lookup finds nothing to insert them
      // under.
      auto cut = path.rfind('\\');
      win::HTREEITEM parent =
          cut == std::string::npos ? win::TVI_ROOT : tree->FindItem(path.substr(0, cut));
      std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
      auto* data =
          new CheckedTreeItem(state, nullptr, 0, 0, 0, const_cast<char*>(name.c_str()), 0, 0);
      EXPECT_TRUE(tree->InsertItem(data, win::TVI_LAST, parent)) << path;
    }
    for (const auto& [path, state] : items)
      tree->ExpandItem(tree->FindItem(path));
    return tree;
  }
  static std::string States(ScriptedTree& tree, const std::vector<std::string>& paths) {
    std::string states;
    for (const std::string& path : paths)
      states += static_cast<char>('0' + tree.GetItemCheck(tree.FindItem(path)));
    return states;
  }
};

// Reading a parent from its children is not symmetrical: unchecked children bring a parent at 0 to
// 1, but checked children take a parent at 1 to 2, not to 0, and leave one at 0 or 2 alone.
// Children in state 3 are passed over, so P at 1 with children 3 and 0 becomes 2. Downwards, a
// toggle turns both 1 and 2 into 0 and gives the descendants the same state.
TEST_F(CheckStatesTest, ParentsFollowChildrenAndChildrenFollowTheirParent) {
  using Tree = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* what;
    Tree tree;
    std::function<void(ScriptedTree&)> action;
    std::vector<std::string> paths;
    std::string expected;  // the states of `paths`
    win::DWORD flags = 0;
  } cases[] = {
      {"mixed children make every ancestor partly checked",
       {{"G", 1}, {"G\\P", 1}, {"G\\P\\a", 1}, {"G\\P\\b", 1}, {"G\\S", 1}},
       [](ScriptedTree& t) {
         // With a at 0 and b still at 1, G\P becomes 2; the same update goes on to G, whose
         // children are then 2 and 1, while G\S stays at 1.
         t.SetItemCheck(t.FindItem("G\\P\\a"), 0, false);
         t.UpdateStateFromChildren(t.FindItem("G\\P"));
       },
       {"G", "G\\P", "G\\S"},
       "221"},
      {"all unchecked uncheck a checked parent",
       {{"P", 0}, {"P\\a", 1}, {"P\\b", 1}},
       [](ScriptedTree& t) { t.UpdateStateFromChildren(t.FindItem("P")); },
       {"P"},
       "1"},
      {"all checked make an unchecked parent partly checked",
       {{"P", 1}, {"P\\a", 0}, {"P\\b", 0}},
       [](ScriptedTree& t) { t.UpdateStateFromChildren(t.FindItem("P")); },
       {"P"},
       "2"},
      {"all checked leave a checked or partly checked parent as it is",
       {{"P", 2}, {"P\\a", 0}, {"Q", 0}, {"Q\\a", 0}},
       [](ScriptedTree& t) { t.RecomputeTopLevel(); },
       {"P", "Q"},
       "20"},
      {"a toggled parent carries its descendants",
       {{"P", 1}, {"P\\a", 1}, {"P\\a\\x", 1}, {"P\\b", 1}},
       [](ScriptedTree& t) { t.ToggleCheck(t.GetData(t.FindItem("P"))); },
       {"P", "P\\a", "P\\a\\x", "P\\b"},
       "0000"},
      {"a partly checked item is checked with everything below it",
       {{"P", 2}, {"P\\a", 0}, {"P\\b", 1}},
       [](ScriptedTree& t) { t.ToggleCheck(t.GetData(t.FindItem("P"))); },
       {"P", "P\\a", "P\\b"},
       "000"},
      {"children without a box do not count",
       {{"P", 1}, {"P\\a", 3}, {"P\\b", 0}, {"Q", 0}, {"Q\\a", 3}},
       [](ScriptedTree& t) { t.RecomputeTopLevel(); },
       {"P", "Q"},
       "20"},
      {"an item without a box keeps its state while its descendants follow",
       {{"P", 3}, {"P\\a", 1}, {"P\\b", 1}},
       [](ScriptedTree& t) { t.SetItemCheck(t.FindItem("P"), 0, true); },
       {"P", "P\\a", "P\\b"},
       "300"},
      {"bit 0x200000 strips the leaves' boxes and keeps the branches'",
       {{"P", 1}, {"P\\a", 1}, {"P\\b", 0}, {"L", 0}},
       [](ScriptedTree& t) { t.RecomputeTopLevel(); },
       {"P", "P\\a", "P\\b", "L"},
       "2333",
       talvora_style::kLeavesWithoutBoxes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tree = MakeTree(c.tree, c.flags);
    c.action(*tree);
    EXPECT_EQ(States(*tree, c.paths), c.expected);
  }
}

TEST_F(CheckStatesTest, AClickOnTheStateIconTogglesWithoutSelectingAndTellsTheParent) {
  auto tree = MakeTree({{"P", 1}, {"P\\a", 1}, {"Q", 1}});
  win::HTREEITEM p = tree->FindItem("P");
  win::RECT label{};
  tree->GetItemRect(p, &label, true);
  win::UINT flags = 0;
  // Eight pixels left of the label has to be the state icon, or the click below would miss the box
  // and prove nothing about toggling.
  EXPECT_EQ(tree->HitTest(win::POINT{label.left - 8, label.top + 8}, &flags), p);
  ASSERT_EQ(flags, win::TVHT_ONITEMSTATEICON);
  ui::ClickAt(*tree, label.left - 8, label.top + 8);
  EXPECT_EQ(States(*tree, {"P", "P\\a"}), "00");
  EXPECT_EQ(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(tree->GetItemState(p, win::TVIS_STATEIMAGEMASK), win::INDEXTOSTATEIMAGEMASK(1));
  // The states were read before this call, so the toggle belongs to the click itself; the parent's
  // message is counted after it and must have come once.
  Settle();
  auto toggled = parent_->Messages(talvora_message::kCheckToggled);
  ASSERT_EQ(toggled.size(), 1u);
  EXPECT_EQ(toggled[0].lparam, reinterpret_cast<win::LPARAM>(p));
  Shot("checked");

  // The space bar toggles the selected item.
  win::HTREEITEM q = tree->FindItem("Q");
  tree->mfc::CTreeCtrl::SelectItem(q);
  ui::PressKey(*tree, win::VK_SPACE);
  EXPECT_EQ(tree->GetItemCheck(q), 0);

  // A disabled item shows image 5 and ignores both.
  tree->GetData(q)->SetEnabled(false);
  // q is already at 0; the same state is written again after the flag has changed, and the image
  // is read after that.
  tree->SetItemCheck(q, 0, false);
  EXPECT_EQ(tree->GetItemState(q, win::TVIS_STATEIMAGEMASK), win::INDEXTOSTATEIMAGEMASK(5));
  ui::PressKey(*tree, win::VK_SPACE);
  tree->GetItemRect(q, &label, true);
  ui::ClickAt(*tree, label.left - 8, label.top + 8);
  EXPECT_EQ(tree->GetItemCheck(q), 0);
  Shot("disabled");
}

TEST_F(CheckStatesTest, DeletingAnItemBringsItsFormerParentAndItsAncestorsUpToDate) {
  auto tree = MakeTree(
      {{"A", 1}, {"A\\a1", 1}, {"B", 1}, {"B\\x", 1}, {"B\\x\\p", 1}, {"B\\x\\q", 0}, {"B\\y", 1}});
  // Brings the inserted states into step: p at 1 and q at 0 make B\x 2, which makes B 2. Without
  // q, x has just p left and returns to 1, and B follows because x and y are then both 1.
  tree->RecomputeTopLevel();
  ASSERT_EQ(States(*tree, {"B", "B\\x"}), "22");
  EXPECT_TRUE(tree->DeleteItem(tree->FindItem("B\\x\\q")));
  EXPECT_EQ(States(*tree, {"B", "B\\x"}), "11");
  EXPECT_FALSE(parent_->Messages(talvora_message::kItemDeleted).empty());
}

TEST_F(CheckStatesTest, TheSixStateImagesHaveTheirMasks) {
  auto tree = MakeTree({});
  CheckedStateImageList& images = tree->GetStateImages();
  ASSERT_EQ(images.GetImageCount(), 6);
  mfc::CDC dc;
  mfc::CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  // The bitmap is made to match the screen, not `dc`: a new memory context holds a monochrome
  // bitmap, and one made to match it could not keep the colours read at the end.
  bitmap.CreateCompatibleBitmap(mfc::CDC::FromHandle(win::GetDC(nullptr)), 16, 16);
  mfc::CBitmap* old = dc.SelectObject(&bitmap);
  auto mask_of = [&](int image) {
    dc.FillSolidRect(win::RECT{0, 0, 16, 16}, win::RGB(255, 255, 255));
    images.Draw(&dc, image, win::POINT{0, 0}, win::ILD_MASK);
    std::string rows;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x)
        rows += dc.GetPixel(x, y) == 0 ? '#' : '.';
      rows += '\n';
    }
    return rows;
  };
  // Sixteen rows of 17 characters, the last being the line break, so pixel (x, y) is at y * 17 +
  // x.
  std::string dotted(16 * 17, '.');
  for (int x = 0; x < 16; ++x)
    dotted[8 * 17 + x] = x % 2 ? '#' : '.';
  for (int y = 0; y < 16; ++y)
    dotted[y * 17 + 16] = '\n';
  // The copy keeps the line breaks; all other characters are overwritten, which gives a 13 by 13
  // block from (1, 2) to (13, 14).
  std::string box = dotted;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      box[y * 17 + x] = x >= 1 && x < 14 && y >= 2 && y < 15 ? '#' : '.';
  for (int image : {0, 4})
    EXPECT_EQ(mask_of(image), dotted) << image;
  for (int image : {1, 2, 3, 5})
    EXPECT_EQ(mask_of(image), box) << image;

  // The inactive empty box has a button-face field; the checked ones a mark.
  images.Draw(&dc, 5, win::POINT{0, 0}, win::ILD_NORMAL);
  EXPECT_EQ(dc.GetPixel(7, 8), win::GetSysColor(win::COLOR_BTNFACE));
  images.Draw(&dc, 1, win::POINT{0, 0}, win::ILD_NORMAL);
  EXPECT_EQ(dc.GetPixel(1 + 3, 2 + 6), win::RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(5, 14), win::GetSysColor(win::COLOR_3DLIGHT));
  // `bitmap` is destroyed before `dc`, and a bitmap still selected into a device context cannot be
  // deleted.
  dc.SelectObject(old);
}

}  // namespace
