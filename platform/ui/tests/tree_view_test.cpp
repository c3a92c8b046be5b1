/*
 * Exercises a tree control through calls, mouse clicks and keys, and checks item state, geometry,
 * drawing, sorting and deletion. A notification goes to the parent window, which first offers it
 * to the tree object; only what the tree leaves unclaimed is recorded by the parent. Most tests
 * start from the same small tree, and they clear the parent's record where earlier notifications
 * would disturb a count.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/fonts.h"
#include "platform/ui/input.h"
#include "platform/ui/responder.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/tests/recording_parent.h"
#include "platform/ui/tree_ctrl.h"

namespace ui {
namespace {

using TreeViewTest = testing::GuiTest;

constexpr win::DWORD kTreeStyle = win::WS_CHILD | win::WS_VISIBLE | win::TVS_HASBUTTONS |
                                  win::TVS_HASLINES | win::TVS_LINESATROOT;

// A tree whose object claims the notifications it is told to (as a reflected handler does).
class ClaimingTree : public mfc::CTreeCtrl {
 public:
  // The one notification code to keep from the parent; with 0, the tests' notifications all pass
  // through.
  win::UINT claim = 0;
  std::vector<win::UINT> reflected;

 protected:
  // Every code is noted, claimed or not, so `reflected` shows what was offered and the parent's
  // record shows what got past. Returning true stops the parent from recording the notification.
  bool OnChildNotify(win::UINT, win::WPARAM, win::LPARAM lparam, win::LRESULT* result) override {
    win::UINT code = reinterpret_cast<const win::NMHDR*>(lparam)->code;
    reflected.push_back(code);
    *result = 0;
    return code == claim;
  }
};

// Two root items, Alpha with the children One and Two, then Beta. The parent is declared first and
// so outlives the tree.
struct Fixture {
  testing::RecordingParent parent;
  ClaimingTree tree;
  win::HTREEITEM a, a1, a2, b;

  Fixture() {
    tree.Create(kTreeStyle, win::RECT{10, 10, 210, 170}, &parent, 7);
    a = tree.InsertItem("Alpha");
    a1 = tree.InsertItem("One", a);
    a2 = tree.InsertItem("Two", a);
    b = tree.InsertItem("Beta");
  }
  // With `text_only` the rectangle covers the label alone and not the whole row, which is why
  // callers can measure from its left edge.
  win::RECT Rect(win::HTREEITEM item, bool text_only = true) {
    win::RECT rect{};
    EXPECT_TRUE(tree.GetItemRect(item, &rect, text_only));
    return rect;
  }
};

TEST_F(TreeViewTest, ProgrammaticExpansionNotifiesOnlyUntilExpandedOnceButAPersonAlways) {
  Fixture f;
  EXPECT_TRUE(f.tree.Expand(f.a, win::TVE_EXPAND));
  EXPECT_EQ(f.tree.GetItemState(f.a, 0xFF), win::TVIS_EXPANDED | win::TVIS_EXPANDEDONCE);
  EXPECT_EQ(f.parent.Codes(),
            (std::vector<win::UINT>{win::TVN_ITEMEXPANDINGA, win::TVN_ITEMEXPANDEDA}));
  // The record is not cleared here, so a count that stays at 2 proves that neither the collapse
  // nor the second expansion notified.
  EXPECT_TRUE(f.tree.Expand(f.a, win::TVE_COLLAPSE));
  EXPECT_TRUE(f.tree.Expand(f.a, win::TVE_EXPAND));
  EXPECT_EQ(f.parent.Codes().size(), 2u) << "expanded once: no notification";

  // Clearing 0x40 lets the next expansion ask again.
  f.tree.Expand(f.a, win::TVE_COLLAPSE);
  // A new state of 0 under this mask clears the expanded-once bit and leaves the other bits alone.
  f.tree.SetItemState(f.a, 0, win::TVIS_EXPANDEDONCE);
  f.parent.Forget();
  f.tree.Expand(f.a, win::TVE_EXPAND);
  EXPECT_EQ(f.parent.Codes().size(), 2u);

  // A click on the button collapses with notifications, whatever 0x40 says.
  f.parent.Forget();
  win::RECT label = f.Rect(f.a);
  // Alpha's label starts at x 19, so 10 pixels to its left is x 9, on the expand button.
  ClickAt(f.tree, label.left - 10, (label.top + label.bottom) / 2);
  EXPECT_EQ(f.tree.GetItemState(f.a, win::TVIS_EXPANDED), 0u);
  auto codes = f.parent.Codes();
  // The click may add notifications after the pair, so only the first two are pinned down.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], win::TVN_ITEMEXPANDINGA);
  EXPECT_EQ(codes[1], win::TVN_ITEMEXPANDEDA);
  EXPECT_TRUE(SaveScreenshot(f.parent, screenshots_ / "collapsed.png"));
}

TEST_F(TreeViewTest, ParentCanRefuseAnExpansionAndTheControlObjectSeesNotificationsFirst) {
  Fixture f;
  // A nonzero answer to the expanding notification refuses the expansion, and the item stays
  // closed.
  f.parent.Answer(win::TVN_ITEMEXPANDINGA, 1);
  EXPECT_FALSE(f.tree.Expand(f.a, win::TVE_EXPAND));
  EXPECT_EQ(f.tree.GetItemState(f.a, win::TVIS_EXPANDED), 0u);

  // This removes the refusal, so later notifications get 0 again.
  f.parent.Answer(0, 0);
  f.tree.claim = win::TVN_SELCHANGEDA;
  f.parent.Forget();
  EXPECT_TRUE(f.tree.SelectItem(f.b));
  EXPECT_EQ(f.tree.GetSelectedItem(), f.b);
  // Forget clears only the parent's record, so the list kept by the tree still begins with the
  // refused expansion.
  EXPECT_EQ(f.tree.reflected,
            (std::vector<win::UINT>{win::TVN_ITEMEXPANDINGA, win::TVN_SELCHANGINGA,
                                    win::TVN_SELCHANGEDA}));
  EXPECT_EQ(f.parent.Codes(), (std::vector<win::UINT>{win::TVN_SELCHANGINGA}))
      << "a claimed notification does not reach the parent";
}

TEST_F(TreeViewTest, GeometryHitTestsAndClicksAgree) {
  Fixture f;
  f.tree.Expand(f.a, win::TVE_EXPAND);
  // Rows of 16 pixels; a level of indent is 19 pixels, one more with TVS_LINESATROOT.
  win::RECT alpha = f.Rect(f.a), one = f.Rect(f.a1), beta = f.Rect(f.b);
  // A root label starts one indent in, at 19, and a child's at 2 * 19 = 38. With Alpha open the
  // rows start at 0, 16, 32 and 48, the last being Beta.
  EXPECT_EQ(alpha.left, 19);
  EXPECT_EQ(alpha.top, 0);
  EXPECT_EQ(alpha.right, 19 + TextWidth(StockLogFont(), "Alpha") + 4);
  EXPECT_EQ(one.left, 38);
  EXPECT_EQ(one.top, 16);
  EXPECT_EQ(beta.top, 48);

  // The row follows from y: 24 is in One's row and 40 in Two's, while 100 is below the last row,
  // which ends at 64. Within a row, x decides between indent, button, label and the space to the
  // right.
  struct Case {
    int x, y;
    win::UINT flags;
    win::HTREEITEM item;
  } cases[] = {
      {alpha.left + 3, 5, win::TVHT_ONITEMLABEL, f.a}, {9, 8, win::TVHT_ONITEMBUTTON, f.a},
      {5, 24, win::TVHT_ONITEMINDENT, f.a1},           {150, 40, win::TVHT_ONITEMRIGHT, f.a2},
      {20, 100, win::TVHT_NOWHERE, nullptr},
  };
  for (const Case& c : cases) {
    win::UINT flags = 0;
    EXPECT_EQ(f.tree.HitTest(win::POINT{c.x, c.y}, &flags), c.item) << c.x << "," << c.y;
    EXPECT_EQ(flags, c.flags) << c.x << "," << c.y;
  }

  f.parent.Forget();
  ClickAt(f.tree, one.left + 2, one.top + 2);
  EXPECT_EQ(f.tree.GetSelectedItem(), f.a1);
  EXPECT_EQ(win::GetFocus(), f.tree.m_hWnd);
  auto changed = f.parent.Messages(win::WM_NOTIFY);
  // The three are selection changing, selection changed and the click, in that order. The wparam
  // of 7 is the control id the fixture gave the tree.
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[1].code, win::TVN_SELCHANGEDA);
  EXPECT_EQ(changed[1].wparam, 7u);
  EXPECT_EQ(changed[2].code, win::NM_CLICK);
  EXPECT_TRUE(SaveScreenshot(f.parent, screenshots_ / "selected.png"));

  // A state image list adds its images before the label; a click there reports 0x40.
  mfc::CImageList states;
  states.Create(16, 16, win::ILC_COLOR32 | win::ILC_MASK, 2, 0);
  f.tree.SetImageList(&states, win::TVSIL_STATE);
  // State images count from 1 in the state bits, because 0 there means no image.
  f.tree.SetItemState(f.b, win::INDEXTOSTATEIMAGEMASK(1), win::TVIS_STATEIMAGEMASK);
  win::UINT flags = 0;
  // The image takes x 19 to 35 of Beta's row, so x 23 hits it, and the label moves 16 pixels right
  // to make room.
  EXPECT_EQ(f.tree.HitTest(win::POINT{19 + 4, 52}, &flags), f.b);
  EXPECT_EQ(flags, win::TVHT_ONITEMSTATEICON);
  EXPECT_EQ(f.Rect(f.b).left, 19 + 16);
  // The image list is a local object, so the tree lets go of it before it is destroyed.
  f.tree.SetImageList(nullptr, win::TVSIL_STATE);
}

// Every label is drawn in the tree's one font at that font's own widths: no label is squeezed
// into a width other than the one it measures, so no item looks smaller than another.
TEST_F(TreeViewTest, EveryItemDrawsInOneFontAtItsMeasuredWidth) {
  testing::RecordingParent parent;
  mfc::CTreeCtrl tree;
  tree.Create(kTreeStyle, win::RECT{0, 0, 300, 120}, &parent, 7);
  const std::vector<std::string> labels = {"Desktop", "Environment", "WWWWWWWWWW", "Mouse"};
  std::vector<win::HTREEITEM> items;
  for (const std::string& label : labels)
    items.push_back(tree.InsertItem(label.c_str()));
  const std::filesystem::path file = screenshots_ / "labels.png";
  ASSERT_TRUE(SaveScreenshot(tree.m_hWnd, file));
  const QImage picture =
      QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  std::vector<int> ink_tops;
  for (std::size_t i = 0; i < items.size(); ++i) {
    win::RECT rect{};
    ASSERT_TRUE(tree.GetItemRect(items[i], &rect, true));
    // The bounds start inverted, so the first dark pixel sets them. A label with no dark pixels
    // keeps a width of zero or less and fails the lower check below.
    int left = rect.right, right = rect.left - 1, top = rect.bottom;
    // The scan runs up to 20 pixels past the label's rectangle, within the picture, so text drawn
    // too wide is noticed.
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < std::min<int>(rect.right + 20, picture.width()); ++x)
        if (QColor(picture.pixel(x, y)).lightness() < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
        }
    const int measured = TextWidth(StockLogFont(), labels[i]);
    // Letters leave some blank space at their sides, so the ink may be up to 4 pixels narrower
    // than the measured width, but at most 1 wider.
    EXPECT_GE(right - left + 1, measured - 4) << labels[i];
    EXPECT_LE(right - left + 1, measured + 1) << labels[i];
    ink_tops.push_back(top - rect.top);
  }
  // Each label begins with a capital, so in one font the ink starts at the same height in each
  // row.
  EXPECT_EQ(std::count(ink_tops.begin(), ink_tops.end(), ink_tops.front()),
            static_cast<long>(ink_tops.size()));
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndExpandAndSortUsesTheCallback) {
  Fixture f;
  // The data runs against the insertion order, so the sort has to swap the two children.
  f.tree.SetItemData(f.a1, 2);
  f.tree.SetItemData(f.a2, 1);
  f.tree.SelectItem(f.a);
  PressKey(f.tree, win::VK_RIGHT);
  EXPECT_TRUE(f.tree.GetItemState(f.a, win::TVIS_EXPANDED));
  PressKey(f.tree, win::VK_DOWN);
  EXPECT_EQ(f.tree.GetSelectedItem(), f.a1);
  // Left on an item without children moves the selection to its parent and collapses nothing.
  PressKey(f.tree, win::VK_LEFT);
  EXPECT_EQ(f.tree.GetSelectedItem(), f.a);

  // Only the children of Alpha are sorted. The callback gets their data, and 1 - 2 is negative,
  // which puts Two before One.
  win::TVSORTCB sort{f.a,
                     [](win::LPARAM x, win::LPARAM y, win::LPARAM) {
                       return static_cast<int>(x) - static_cast<int>(y);
                     },
                     0};
  EXPECT_TRUE(f.tree.SortChildrenCB(&sort));
  EXPECT_EQ(f.tree.GetChildItem(f.a), f.a2);
  EXPECT_EQ(f.tree.GetNextSiblingItem(f.a2), f.a1);
}

TEST_F(TreeViewTest, DeletingAnItemDeletesItsChildrenFirstAndHandlesDieWithTheirItems) {
  Fixture f;
  f.tree.SetItemData(f.a, 10);
  f.tree.SetItemData(f.a1, 11);
  f.tree.SetItemData(f.a2, 12);
  // The selection sits on a child of the item to be deleted, so the deletion has to clear it as
  // well.
  f.tree.SelectItem(f.a2);
  f.parent.Forget();
  EXPECT_TRUE(f.tree.DeleteItem(f.a));
  std::vector<win::LPARAM> deleted;
  for (const auto& heard : f.parent.Messages(win::WM_NOTIFY)) {
    // Nothing but delete notifications may arrive, so losing the selected item is not reported as
    // a selection change.
    EXPECT_EQ(heard.code, win::TVN_DELETEITEMA);
    deleted.push_back(heard.item);
  }
  // The recorded item is the data of the deleted row: Two, then One, then Alpha. A parent item is
  // still there while its children are being removed.
  EXPECT_EQ(deleted, (std::vector<win::LPARAM>{12, 11, 10}));
  EXPECT_EQ(f.tree.GetCount(), 1u);
  EXPECT_EQ(f.tree.GetSelectedItem(), nullptr);
  // Handles of deleted items are still accepted and answer with an empty text or false.
  EXPECT_EQ(f.tree.GetItemText(f.a1), "");
  EXPECT_FALSE(f.tree.ItemHasChildren(f.a));
  EXPECT_EQ(f.tree.GetRootItem(), f.b);
}

}  // namespace
}  // namespace ui
