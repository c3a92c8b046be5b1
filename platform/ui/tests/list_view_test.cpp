/*
 * Drives a report-style list control inside a parent window that records notifications, and checks
 * geometry, hit tests, check boxes, header input, deletion, sorting and sideways scrolling. Each
 * test builds its own Fixture with three columns and three rows, acts on it through simulated
 * input or list calls, then reads the outcome from the list or from the parent's record. Tests
 * that expect an exact set of notifications clear that record just before the action they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/tests/recording_parent.h"

namespace ui {
namespace {

using ListViewTest = testing::GuiTest;

// The parent is declared before the list, so the list is destroyed first, while its parent still
// exists.
struct Fixture {
  testing::RecordingParent parent;
  mfc::CListCtrl list;

  explicit Fixture(win::DWORD style = 0) {
    list.Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT | style,
                win::RECT{10, 10, 250, 150}, &parent, 9);
    list.InsertColumn(0, "Name", win::LVCFMT_LEFT, 100);
    list.InsertColumn(1, "Size", win::LVCFMT_RIGHT, 60);
    list.InsertColumn(2, "Kind", win::LVCFMT_LEFT, 80);
    for (const char* name : {"red", "green", "blue"}) {
      // Inserting at the current count appends. Row 2 is "blue" with "20" in column 1 and 102 as
      // its data.
      int row = list.InsertItem(list.GetItemCount(), name);
      list.SetItemText(row, 1, std::to_string(row * 10).c_str());
      list.SetItemData(row, static_cast<win::DWORD_PTR>(100 + row));
    }
  }
  win::RECT Cell(int row, int column, int code = win::LVIR_BOUNDS) {
    win::RECT rect{};
    EXPECT_TRUE(list.GetSubItemRect(row, column, code, &rect));
    return rect;
  }
};

TEST_F(ListViewTest, RowsAndCellsHaveFixedGeometryAndHitTestsFindThem) {
  Fixture f(win::LVS_SHOWSELALWAYS);
  // The header takes 20 pixels, each row 16.
  EXPECT_EQ(f.Cell(1, 0).top, 20 + 16);
  // Columns 0 and 1 take 100 + 60 pixels, so column 2 runs from 160 to 160 + 80 = 240.
  EXPECT_EQ(f.Cell(1, 2).left, 160);
  EXPECT_EQ(f.Cell(1, 2).right, 240);
  EXPECT_EQ(f.list.GetItemText(1, 1), "10");

  win::LVHITTESTINFO info{};
  // Row 1 spans y 36 to 52 and column 2 starts at x 160, so (170, 40) is in that cell. Further
  // down, y 60 is in row 2 and y 100 is below the last row, which gives -1.
  info.pt = win::POINT{170, 40};
  EXPECT_EQ(f.list.SubItemHitTest(&info), 1);
  EXPECT_EQ(info.iSubItem, 2);
  EXPECT_EQ(f.list.HitTest(win::POINT{20, 60}), 2);
  EXPECT_EQ(f.list.HitTest(win::POINT{20, 100}), -1);

  ClickAt(f.list, 20, 40);
  EXPECT_EQ(f.list.GetNextItem(-1, win::LVNI_SELECTED), 1);
  auto codes = f.parent.Codes();
  // The click is reported last, after the item change it caused.
  EXPECT_EQ(codes.back(), win::NM_CLICK);
  EXPECT_NE(std::find(codes.begin(), codes.end(), win::LVN_ITEMCHANGED), codes.end());
  EXPECT_TRUE(SaveScreenshot(f.parent, screenshots_ / "selected.png"));
}

TEST_F(ListViewTest, CheckBoxesAreToggledByAClickOnTheBoxAndByTheSpaceBar) {
  Fixture f;
  f.list.SetExtendedStyle(win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(f.list.GetCheck(0));
  win::RECT box = f.Cell(0, 0, win::LVIR_ICON);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 18);
  ClickAt(f.list, box.left + 5, box.top + 5);
  EXPECT_TRUE(f.list.GetCheck(0));
  EXPECT_EQ(f.list.GetSelectedCount(), 0u) << "a click on the box does not select";

  // x 200 lies in column 2, so this click selects the row only because of the full-row style.
  ClickAt(f.list, 200, f.Cell(2, 2).top + 3);
  EXPECT_EQ(f.list.GetNextItem(-1, win::LVNI_SELECTED), 2) << "full-row select";
  PressKey(f.list, win::VK_SPACE);
  EXPECT_TRUE(f.list.GetCheck(2));
  PressKey(f.list, win::VK_SPACE);
  EXPECT_FALSE(f.list.GetCheck(2));
  EXPECT_TRUE(SaveScreenshot(f.parent, screenshots_ / "checked.png"));
}

TEST_F(ListViewTest, HeaderClicksAndDividerDragsAreReported) {
  Fixture f;
  mfc::CHeaderCtrl* header = f.list.GetHeaderCtrl();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->GetItemCount(), 3);
  f.parent.Forget();
  // x 120 is inside column 1, which spans 100 to 160.
  ClickAt(*header, 120, 10);
  auto clicks = f.parent.Messages(win::WM_NOTIFY);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].code, win::LVN_COLUMNCLICK);
  EXPECT_EQ(clicks[0].item, 1);

  f.parent.Forget();
  // The divider of column 0 is at x 100; dragging it 30 pixels right makes the column 130 wide and
  // pushes column 1 along.
  DragMouse(*header, 100, 10, 130, 10);
  EXPECT_EQ(f.list.GetColumnWidth(0), 130);
  EXPECT_EQ(f.Cell(0, 1).left, 130);
  EXPECT_TRUE(f.parent.Codes().empty()) << "the list keeps its header's notifications";
}

TEST_F(ListViewTest, DeletionNotifiesWithTheRowDataAndSortingUsesTheCallback) {
  Fixture f;
  // The callback compares item data, and a positive result puts b first, so the order becomes 102,
  // 101, 100. Deleting row 1 then removes 101 and leaves 100 there.
  f.list.SortItems([](win::LPARAM a, win::LPARAM b, win::LPARAM) { return b > a ? 1 : -1; }, 0);
  EXPECT_EQ(f.list.GetItemText(0, 0), "blue");
  f.parent.Forget();
  EXPECT_TRUE(f.list.DeleteItem(1));
  auto deleted = f.parent.Messages(win::WM_NOTIFY);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].code, win::LVN_DELETEITEM);
  EXPECT_EQ(deleted[0].item, 1);
  EXPECT_EQ(f.list.GetItemCount(), 2);
  EXPECT_EQ(f.list.GetItemData(1), 100u);
}

TEST_F(ListViewTest, SideWaysScrollMovesTheHeaderWithTheCells) {
  Fixture f;
  // The columns now total 360 pixels in a list 240 wide, which gives the scroll position of 30
  // room to apply.
  f.list.SetColumnWidth(2, 200);
  win::SendMessage(f.list, win::WM_HSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 30), 0);
  EXPECT_EQ(win::GetScrollPos(f.list, win::SB_HORZ), 30);
  EXPECT_EQ(f.Cell(0, 1).left, 70);
  win::RECT header{};
  win::GetWindowRect(f.list.GetHeaderCtrl()->m_hWnd, &header);
  win::RECT list{};
  win::GetWindowRect(f.list, &list);
  EXPECT_EQ(header.left - list.left, -30);
}

}  // namespace
}  // namespace ui
