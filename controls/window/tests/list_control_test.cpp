/*
 * Checks the list controls by driving a window with keys, clicks and messages and reading back
 * rows, pixels or what the parent received. TableList supplies the data: Fill copies `table` into
 * the window, and CompareItems sorts by the same texts. The fill asked for at initialization or by
 * F5 runs later, so the tests that need rows from it call Settle first. The pane test puts another
 * list class through the same MakeList.
 */
#include "controls/window/talvora_list_control.h"

#include <gtest/gtest.h>

#include <map>

#include "controls/window/checked_list_control.h"
#include "controls/window/control_messages.h"
#include "controls/window/list_item.h"
#include "controls/window/pane_list_control.h"
#include "controls/window/tests/window_fixture.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"

namespace {

constexpr int kListX = 10;
constexpr int kListY = 10;
constexpr int kListId = 8;

// A list whose rows are sorted by the text of the sort column and filled from a table.
class TableList : public CheckedListControl {
 public:
  using CheckedListControl::CheckedListControl;

  std::vector<std::vector<std::string>> table;
  // Keyed by the address of the row's data object, because that address is what CompareItems is
  // given to tell rows apart.
  std::map<win::LPARAM, std::vector<std::string>> rows;
  int fills = 0;
  std::vector<int> pending_seen;

  bool CanFill() override { return false; }
  bool Fill() override {
    ++fills;
    pending_seen.push_back(GetPendingOperation());
    CListCtrl::DeleteAllItems();
    for (const auto& row : table) {
      auto* data = new CheckedListItem;
      // `row` is a reference into `table`, so the pointer handed over stays good after this
      // function returns, as long as `table` is not changed.
      data->SetText(const_cast<char*>(row[0].c_str()), 0);
      data->Item().iItem = GetItemCount();
      // Recorded before the insertion, so that a comparison finds the row's texts as soon as the
      // window holds the row.
      rows[reinterpret_cast<win::LPARAM>(data)] = row;
      int index = InsertItem(&data->Item());
      for (std::size_t column = 1; column < row.size(); ++column)
        SetItemText(index, static_cast<int>(column), row[column].c_str());
    }
    return true;
  }
  int CompareItems(win::LPARAM a, win::LPARAM b) override {
    // The list is being sorted: the rows' texts come from the table, not from the window.
    auto text = [&](win::LPARAM data) { return rows[data][GetSortColumn()]; };
    // The order is that of text, not of numbers: "10" would come before "9". Each row needs a text
    // for the sort column, so a table with one column must not be sorted by another.
    int order = text(a).compare(text(b));
    return IsAscending() ? order : -order;
  }
};

class ListControlTest : public ControlWindowTest {
 protected:
  template <class List = TableList>
  std::unique_ptr<List> MakeList(win::DWORD flags, win::DWORD style = 0) {
    auto list = std::make_unique<List>(flags, 0);
    EXPECT_TRUE(list->Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT | style,
                             win::RECT{kListX, kListY, 250, 170}, parent_.get(), kListId));
    // The pane test counts on these widths: the third column starts at 80 + 60 = 140 and ends at
    // 220.
    list->InsertColumn(0, "Name", win::LVCFMT_LEFT, 80);
    list->InsertColumn(1, "Size", win::LVCFMT_LEFT, 60);
    list->InsertColumn(2, "Kind", win::LVCFMT_LEFT, 80);
    return list;
  }
  static std::vector<std::string> Column(TableList& list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
      texts.push_back(list.CListCtrl::GetItemText(i, column));
    return texts;
  }
  static void ClickHeader(TableList& list, int column) {
    win::RECT item{};
    list.GetHeaderCtrl()->GetItemRect(column, &item);
    ui::ClickAt(*list.GetHeaderCtrl(), item.left + 5, 5);
  }
};

TEST_F(ListControlTest, FillsLaterAndAgainOnF5ThenSortsByTheClickedHeader) {
  auto list = MakeList(talvora_style::kFillsItself);
  list->table = {{"pear", "3", "b"}, {"apple", "1", "c"}, {"fig", "2", "a"}};
  list->InitializeChecked(nullptr, nullptr, nullptr);
  EXPECT_EQ(list->fills, 0);
  Settle();
  EXPECT_EQ(list->fills, 1);
  EXPECT_TRUE(list->IsFilled());
  EXPECT_EQ(list->GetPendingOperation(), TalvoraListControl::kNone);
  ui::PressKey(*list, win::VK_F5);
  Settle();
  EXPECT_EQ(list->pending_seen,
            (std::vector<int>{TalvoraListControl::kFill, TalvoraListControl::kRefill}));

  ClickHeader(*list, 1);
  EXPECT_EQ(Column(*list, 1), (std::vector<std::string>{"1", "2", "3"}));
  ClickHeader(*list, 1);
  EXPECT_EQ(Column(*list, 1), (std::vector<std::string>{"3", "2", "1"}));
  // Column 1 was left descending by its second click; a click on another header starts ascending
  // again, so the result is a, b, c.
  ClickHeader(*list, 2);
  EXPECT_EQ(Column(*list, 2), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(win::GetFocus(), list->m_hWnd);
  Shot("sorted");
}

// Each kDeleteNextRow message removes one highlighted row and leads to the next such message. The
// loop takes them from the queue one by one, so five rows become 4, 3 and 2. Forget comes before
// the key so that the three kRowDeleted messages counted at the end belong to this deletion alone.
TEST_F(ListControlTest, DeleteRemovesHighlightedRowsOnePostedMessageAtATime) {
  auto list = MakeList(talvora_style::kFillsItself | talvora_style::kDeleteKey);
  list->table = {{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}};
  list->InitializeChecked(nullptr, nullptr, nullptr);
  Settle();
  for (int row : {1, 2, 3})
    list->HighlightRow(row);
  parent_->Forget();
  ui::PressKey(*list, win::VK_DELETE);
  for (int left = 4; left >= 2; --left) {
    win::MSG message{};
    ASSERT_TRUE(win::PeekMessage(&message, *list, talvora_message::kDeleteNextRow,
                                 talvora_message::kDeleteNextRow, win::PM_REMOVE));
    win::DispatchMessage(&message);
    EXPECT_EQ(list->GetItemCount(), left);
  }
  Settle();
  EXPECT_EQ(Column(*list, 0), (std::vector<std::string>{"r0", "r4"}));
  EXPECT_EQ(list->GetFirstSelectedRow(), 1) << "the row after them";
  auto deleted = parent_->Messages(talvora_message::kRowDeleted);
  ASSERT_EQ(deleted.size(), 3u);
  EXPECT_EQ(deleted[0].wparam, static_cast<win::WPARAM>(kListId));
}

// No Settle stands between the key and the checks: with LVS_SINGLESEL the row is gone when the key
// has been handled. The highlight is again on index 1, which is now r2.
TEST_F(ListControlTest, DeleteInASingleSelectionListHighlightsTheNextRow) {
  auto list = MakeList(talvora_style::kFillsItself | talvora_style::kDeleteKey, win::LVS_SINGLESEL);
  list->table = {{"r0"}, {"r1"}, {"r2"}};
  list->InitializeChecked(nullptr, nullptr, nullptr);
  Settle();
  list->HighlightRow(1);
  ui::PressKey(*list, win::VK_DELETE);
  EXPECT_EQ(Column(*list, 0), (std::vector<std::string>{"r0", "r2"}));
  EXPECT_EQ(list->GetFirstSelectedRow(), 1);
}

TEST_F(ListControlTest, ImageListsReachTheListViewOnlyWithFlag2) {
  mfc::CImageList small;
  small.Create(16, 16, win::ILC_COLOR32 | win::ILC_MASK, 1, 1);
  for (win::DWORD flags : {win::DWORD{0}, talvora_style::kIcons}) {
    auto list = MakeList(flags);
    list->Initialize(nullptr, &small, nullptr);
    // Handles are compared, not pointers, since the list view knows just the handle and the object
    // returned for it need not be `small` itself.
    mfc::CImageList* shown = list->CListCtrl::GetImageList(win::LVSIL_SMALL);
    EXPECT_EQ(shown ? shown->GetSafeHandle() : nullptr, flags ? small.GetSafeHandle() : nullptr)
        << flags;
  }
}

TEST_F(ListControlTest, RowsWithoutAStateImageReadAsChecked) {
  auto plain = MakeList(talvora_style::kFillsItself);
  plain->table = {{"one"}};
  plain->InitializeChecked(nullptr, nullptr, nullptr);
  Settle();
  EXPECT_TRUE(plain->IsRowChecked(0));

  auto boxes = MakeList(talvora_style::kFillsItself | talvora_style::kCheckBoxes);
  boxes->table = {{"one"}, {"two"}};
  boxes->InitializeChecked(nullptr, nullptr, nullptr);
  Settle();
  EXPECT_FALSE(boxes->IsRowChecked(0));
  win::RECT box{};
  boxes->GetSubItemRect(1, 0, win::LVIR_ICON, &box);
  ui::ClickAt(*boxes, box.left + 4, box.top + 4);
  EXPECT_TRUE(boxes->IsRowChecked(1));
  // The click has to reach the row's data object as well as the window's state image, so both are
  // asked.
  auto* data = dynamic_cast<CheckedListItem*>(boxes->GetItemData(1));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->IsChecked());
  boxes->CheckAllRows(false);
  EXPECT_FALSE(boxes->IsRowChecked(1));
}

TEST_F(ListControlTest, EmptyTextIsUnderlinedOnlyWhileFocusedAndGoesWithTheFirstRow) {
  auto list = MakeList(talvora_style::kUnderlineEmptyText);
  list->SetEmptyText("No files");
  list->InitializeChecked(nullptr, nullptr, nullptr);
  EXPECT_TRUE(list->ShowsEmptyText());
  // Below the 20-pixel header, 3 pixels in; the line is one pixel above the rectangle's bottom.
  int y = kListY + 20 + 3 + StockLine();
  auto line = [&](const QImage& shot) {
    // Reads eight pixels from the left end of the text in the parent's coordinates; the mask drops
    // the alpha byte, so black counts as '#' whatever its alpha.
    std::string pixels;
    for (int x = kListX + 3; x < kListX + 3 + 8; ++x)
      pixels += (shot.pixel(x, y) & 0xFFFFFF) == 0 ? '#' : '.';
    return pixels;
  };
  EXPECT_EQ(line(Shot("unfocused")), "........");
  list->SetFocus();
  EXPECT_EQ(line(Shot("focused")), "#.#.#.#.");
  list->InsertItem(0, "row");
  EXPECT_FALSE(list->ShowsEmptyText());
  EXPECT_EQ(line(Shot("with-row")), "........");
}

TEST_F(ListControlTest, APaneFollowsItsColumnThroughDividerDragsAndSidewaysScrolling) {
  auto list = MakeList<PaneListControl>(0);
  list->Initialize(nullptr, nullptr, nullptr);
  mfc::CWnd pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "", win::WS_CHILD | win::WS_VISIBLE,
                            win::RECT{0, 0, 10, 10}, list.get(), 1024));
  list->SetPane(2, &pane);
  auto pane_left = [&] {
    win::RECT rect{};
    pane.GetWindowRect(&rect);
    list->ScreenToClient(&rect);
    return rect;
  };
  EXPECT_EQ(pane_left().left, 140);
  EXPECT_EQ(pane_left().top, 20);
  EXPECT_EQ(pane_left().right, 220);

  // Pulls the first divider from 80 to 100; the third column moves by the same 20 pixels, from 140
  // to 160.
  ui::DragMouse(*list->GetHeaderCtrl(), 80, 10, 100, 10);
  EXPECT_EQ(pane_left().left, 160);
  // Columns of 100, 60 and 80 just fill the list's 240 pixels and leave nothing to scroll. At 200
  // the last one makes the total 360, so the view can move by 50 and the pane goes from 160 to
  // 110.
  list->SetColumnWidth(2, 200);
  list->SendMessage(win::WM_HSCROLL, win::MAKEWPARAM(win::SB_THUMBPOSITION, 50), 0);
  EXPECT_EQ(pane_left().left, 110);
  Shot("scrolled");
}

}  // namespace
