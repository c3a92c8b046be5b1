// "SysListView32" in report view, drawn by the layer itself so that its geometry is fixed: the
// header (20 pixels) at the top, then rows of 16 pixels (or the small images' height when
// higher). A row's first cell holds, from 2 pixels in, the state image, the small image and the
// label; other cells their text (and image with LVS_EX_SUBITEMIMAGES). With LVS_EX_CHECKBOXES the
// list keeps a state image list of its own (1 unchecked, 2 checked) and toggles the boxes on a
// click on them and on the space bar.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

// Implements the list control as a message-driven class. Handle unpacks messages and passes them
// to operations on a vector of rows, while column titles and widths live in a child header window
// and are asked for when needed. Layout turns a row and a column into rectangles; painting, hit
// testing, rectangle queries and column autosizing share it, so what is drawn and what is clicked
// agree. Edits end in Changed, which pulls the scroll position back into range and repaints.
// Notifications can lead to further changes from outside, so SetState and Delete check their index
// again before touching the row.
constexpr int kCellMargin = 2;

// An image of -1 means none: Paint draws only indexes from 0 up.
struct ListCell {
  std::string text;
  int image = -1;
};

// The state word packs the selection and focus bits with the state image number, which sits in
// bits 12 to 15. The param is the caller's own value, returned in notifications and passed to the
// sort callback.
struct ListRow {
  std::vector<ListCell> cells;  // grows as cells are set
  win::UINT state = 0;
  win::LPARAM param = 0;
  int indent = 0;
};

// Client coordinates, already scrolled. An icon area that does not apply stays all zero, so right
// > left is the test for its presence.
struct CellLayout {
  win::RECT cell;
  win::RECT state_icon;
  win::RECT icon;
  win::RECT label;
};

// The check box images of LVS_EX_CHECKBOXES: blank, unchecked, checked.
win::HIMAGELIST MakeCheckBoxImages() {
  win::HIMAGELIST list = win::ImageList_Create(16, 16, win::ILC_COLOR32 | win::ILC_MASK, 3, 0);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HDC mask_dc = win::CreateCompatibleDC(nullptr);
  // ~0u marks the blank image, because 0 is already the drawing state of an unchecked box. The
  // blank takes index 0, which puts unchecked at 1 and checked at 2, the numbers the row state
  // uses.
  for (win::UINT state : {~0u, 0u, win::DFCS_CHECKED}) {
    win::HBITMAP image = win::CreateCompatibleBitmap(win::GetDC(nullptr), 16, 16);
    win::HBITMAP mask = win::CreateBitmap(16, 16, 1, 1, nullptr);
    win::HGDIOBJ old_image = win::SelectObject(dc, image);
    win::HGDIOBJ old_mask = win::SelectObject(mask_dc, mask);
    win::RECT all{0, 0, 16, 16};
    win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
    // White mask pixels are transparent. The mask starts fully transparent and only the box area
    // is blackened below, so the blank image shows nothing.
    win::FillRect(mask_dc, &all, white);
    if (state != ~0u) {
      win::RECT box{1, 2, 14, 15};
      win::HBRUSH black = win::CreateSolidBrush(0);
      win::FillRect(mask_dc, &box, black);
      win::DeleteObject(black);
      win::DrawFrameControl(dc, &box, win::DFC_BUTTON, win::DFCS_BUTTONCHECK | state);
    }
    win::DeleteObject(white);
    // Both bitmaps leave their device contexts before they are added and deleted, since a bitmap
    // still selected into one cannot be deleted.
    win::SelectObject(dc, old_image);
    win::SelectObject(mask_dc, old_mask);
    win::ImageList_Add(list, image, mask);
    win::DeleteObject(image);
    win::DeleteObject(mask);
  }
  win::DeleteDC(dc);
  win::DeleteDC(mask_dc);
  return list;
}

// Holds the rows and scroll position of one list window. Of the image lists it uses, it owns only
// check_boxes_; the others belong to whoever set them and are not destroyed here.
class ListView : public NativeControl {
 public:
  using NativeControl::NativeControl;
  ~ListView() override {
    if (check_boxes_)
      win::ImageList_Destroy(check_boxes_);
  }

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  int Count() const { return static_cast<int>(rows_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // Does no range check, so callers test Valid first or loop within Count.
  ListRow& Row(int index) { return rows_[static_cast<std::size_t>(index)]; }
  // Grows the row on demand: asking for sub item 3 of a row with one cell makes four, the new ones
  // empty and without an image. Growth may move the cells, so a reference obtained earlier for the
  // same row must not be kept across this call.
  static ListCell& Cell(ListRow& row, int sub_item) {
    if (static_cast<int>(row.cells.size()) <= sub_item)
      row.cells.resize(static_cast<std::size_t>(sub_item) + 1);
    return row.cells[static_cast<std::size_t>(sub_item)];
  }
  // Answers 0 while there is no header, which keeps TotalWidth from asking a missing window for a
  // rectangle.
  int Columns() const {
    return header_ ? static_cast<int>(win::SendMessage(header_, win::HDM_GETITEMCOUNT, 0, 0)) : 0;
  }
  int HeaderHeight() const {
    return header_ && win::IsWindowVisible(header_) ? win::kHeaderHeight : 0;
  }
  int RowHeight() const {
    int width = 0, height = 0;
    return small_ && win::ImageList_GetIconSize(small_, &width, &height)
               ? std::max(win::kListRowHeight, height)
               : win::kListRowHeight;
  }
  // Counts whole rows only: with a client height of 200 and the header shown, (200 - 20) / 16
  // gives 11. The minimum of 1 keeps paging and scrolling moving in a window too small for one
  // row.
  int PageRows() const { return std::max(1, (ClientHeight() - HeaderHeight()) / RowHeight()); }
  // A state image list set by the caller takes precedence over the built-in check boxes.
  win::HIMAGELIST StateImages() const { return state_ ? state_ : check_boxes_; }
  win::RECT ColumnRect(int column) const;
  int TotalWidth() const;
  CellLayout Layout(int index, int column);
  // The width that shows every cell of the column (and, with `header`, its title) in full.
  int ContentWidth(int column, bool header);
  void Changed();
  void PlaceHeader();

  int Insert(const win::LVITEM& item);
  bool Set(const win::LVITEM& item);
  bool Get(win::LVITEM& item);
  bool SetState(int index, win::UINT state, win::UINT mask);
  bool Delete(int index);
  win::LRESULT NotifyRow(win::UINT code, int index, win::UINT old_state, win::UINT changed);
  int NextItem(int start, win::UINT flags);
  int HitTest(win::LVHITTESTINFO& info, bool sub_items);
  void SetExtendedStyle(win::DWORD mask, win::DWORD style);
  void ToggleCheck(int index);
  void OnButton(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void OnKey(int key);
  void ScrollBy(int dx, int rows);

  // Child window that stores the titles, widths and order of the columns. It exists even when it
  // is hidden.
  win::HWND header_ = nullptr;
  std::vector<ListRow> rows_;
  // One format per header column, at the same index. Inserting or deleting a column must change
  // both.
  std::vector<int> column_formats_;
  win::DWORD extended_ = 0;
  win::HIMAGELIST normal_ = nullptr;
  // Its image height also sets the row height.
  win::HIMAGELIST small_ = nullptr;
  win::HIMAGELIST state_ = nullptr;
  win::HIMAGELIST check_boxes_ = nullptr;
  // Index of the first row shown; vertical scrolling moves by whole rows.
  int top_ = 0;
  // Horizontal offset in pixels.
  int scroll_x_ = 0;
  // Row index, or -1 for none. It has to be adjusted whenever rows are inserted, deleted or
  // reordered.
  int focused_ = -1;
};

// The header reports positions without scrolling, so the offset is taken off here to get list
// client coordinates. A column starting at 100 is at 70 when scroll_x_ is 30.
win::RECT ListView::ColumnRect(int column) const {
  win::RECT rect{};
  win::SendMessage(header_, win::HDM_GETITEMRECT, static_cast<win::WPARAM>(column),
                   reinterpret_cast<win::LPARAM>(&rect));
  rect.left -= scroll_x_;
  rect.right -= scroll_x_;
  return rect;
}

// Adds the offset back to the last column's right edge, so the result does not depend on the
// scroll position.
int ListView::TotalWidth() const {
  int columns = Columns();
  return columns ? ColumnRect(columns - 1).right + scroll_x_ : 0;
}

// Works from left to right, moving x past each part that is present. With the first column at 0,
// an indent of 1 and two 16-pixel image lists, the state image spans 18 to 34, the icon 34 to 50,
// and the label starts at 50. Column 0 reads the row, so the index must be valid.
CellLayout ListView::Layout(int index, int column) {
  CellLayout layout{};
  int top = HeaderHeight() + (index - top_) * RowHeight();
  win::RECT span = ColumnRect(column);
  layout.cell = win::RECT{span.left, top, span.right, top + RowHeight()};
  int x = span.left + kCellMargin;
  int width = 0, height = 0;
  if (column == 0) {
    x += Row(index).indent * 16;
    if (StateImages() && win::ImageList_GetIconSize(StateImages(), &width, &height)) {
      layout.state_icon = win::RECT{x, top, x + width, top + RowHeight()};
      x += width;
    }
  }
  // The room depends on the list having small images, not on this cell having one, so labels in a
  // column line up.
  if (small_ && (column == 0 || (extended_ & win::LVS_EX_SUBITEMIMAGES)) &&
      win::ImageList_GetIconSize(small_, &width, &height)) {
    layout.icon = win::RECT{x, top, x + width, top + RowHeight()};
    x += width;
  }
  // The maximum stops the label from turning inside out when the column is narrower than its
  // images; it then has zero width.
  layout.label = win::RECT{x, top, std::max(x, static_cast<int>(span.right)), top + RowHeight()};
  return layout;
}

// Takes the widest cell, measured in the font that Paint uses. Being built on Cell, it can grow
// rows, which is why it is not const. An empty list without the header option gives 0.
int ListView::ContentWidth(int column, bool header) {
  win::HDC dc = win::GetDC(hwnd());
  const win::HGDIOBJ old_font = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  const auto text_width = [dc](const std::string& text) {
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  int width = 0;
  for (int index = 0; index < Count(); ++index) {
    const CellLayout layout = Layout(index, column);
    // The offset of the label covers indent and images; the two margins are those Paint leaves on
    // each side of the text. An offset of 34 and a text of 50 need 88.
    width = std::max(width, static_cast<int>(layout.label.left - layout.cell.left) +
                                text_width(Cell(Row(index), column).text) + 2 * kCellMargin);
  }
  if (header) {
    char title[256] = {};
    win::HDITEM item{};
    item.mask = win::HDI_TEXT;
    item.pszText = title;
    item.cchTextMax = sizeof title;
    win::SendMessage(header_, win::HDM_GETITEM, static_cast<win::WPARAM>(column),
                     reinterpret_cast<win::LPARAM>(&item));
    width = std::max(width, text_width(title) + 4 * kCellMargin);
  }
  // The old font goes back before the device context is released.
  win::SelectObject(dc, old_font);
  win::ReleaseDC(hwnd(), dc);
  return width;
}

// Must follow anything that alters row count, column widths or window size. With 50 rows and 11 to
// a page, top_ may reach 39; when everything fits, both limits are 0 and the view returns to the
// start.
void ListView::Changed() {
  top_ = std::clamp(top_, 0, std::max(0, Count() - PageRows()));
  scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, TotalWidth() - ClientWidth()));
  // Copies the clamped positions into the window's state, so the recorded scroll positions match
  // what is drawn.
  if (WindowState* state = FindWindowState(hwnd())) {
    state->scroll_pos[win::SB_HORZ] = scroll_x_;
    state->scroll_pos[win::SB_VERT] = top_;
  }
  Repaint();
}

// Scrolls the header by moving it left, and widens it by the same amount so that it still reaches
// the right edge.
void ListView::PlaceHeader() {
  if (header_)
    win::SetWindowPos(header_, nullptr, -scroll_x_, 0, ClientWidth() + scroll_x_,
                      win::kHeaderHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Builds the row completely before putting it in the vector, so the notification already sees its
// final state and param. Fields whose mask bit is clear keep their defaults.
int ListView::Insert(const win::LVITEM& item) {
  ListRow row;
  // LPSTR_TEXTCALLBACK is a marker, not a readable pointer, so it is stored as empty text, as null
  // is.
  if (item.mask & win::LVIF_TEXT)
    Cell(row, 0).text = item.pszText && item.pszText != win::LPSTR_TEXTCALLBACK ? item.pszText : "";
  if (item.mask & win::LVIF_IMAGE)
    Cell(row, 0).image = item.iImage;
  if (item.mask & win::LVIF_STATE)
    row.state = item.state & item.stateMask;
  // In a list with check boxes a new row starts unchecked unless the caller gave it a state image.
  if (check_boxes_ && !(row.state & win::LVIS_STATEIMAGEMASK))
    row.state |= win::INDEXTOSTATEIMAGEMASK(1);
  if (item.mask & win::LVIF_PARAM)
    row.param = item.lParam;
  if (item.mask & win::LVIF_INDENT)
    row.indent = item.iIndent;
  // A negative position becomes 0 and one past the end appends.
  int index = std::clamp(item.iItem, 0, Count());
  rows_.insert(rows_.begin() + index, std::move(row));
  // Keeps the focus on the same row: with focus on 4, an insertion at 2 makes it 5.
  if (focused_ >= index)
    ++focused_;
  NotifyRow(win::LVN_INSERTITEM, index, 0, 0);
  Changed();
  return index;
}

bool ListView::Set(const win::LVITEM& item) {
  if (!Valid(item.iItem) || item.iSubItem < 0)
    return false;
  ListRow& row = Row(item.iItem);
  if (item.mask & win::LVIF_TEXT)
    Cell(row, item.iSubItem).text =
        item.pszText && item.pszText != win::LPSTR_TEXTCALLBACK ? item.pszText : "";
  if (item.mask & win::LVIF_IMAGE)
    Cell(row, item.iSubItem).image = item.iImage;
  // Param, indent and state belong to the row as a whole, so they are accepted only through sub
  // item 0. State goes through SetState to get its notification and the single selection rule.
  if (item.iSubItem == 0) {
    if (item.mask & win::LVIF_PARAM)
      row.param = item.lParam;
    if (item.mask & win::LVIF_INDENT)
      row.indent = item.iIndent;
    if (item.mask & win::LVIF_STATE)
      SetState(item.iItem, item.state, item.stateMask);
  }
  Changed();
  return true;
}

// Fills only the fields named in the mask. A sub item never set reads as empty text and image -1,
// because Cell creates it.
bool ListView::Get(win::LVITEM& item) {
  if (!Valid(item.iItem) || item.iSubItem < 0)
    return false;
  ListRow& row = Row(item.iItem);
  ListCell& cell = Cell(row, item.iSubItem);
  if ((item.mask & win::LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    // One character is kept for the terminator: a buffer of 8 receives at most 7 characters of a
    // longer text. The check for a positive size above keeps the subtraction from going below
    // zero.
    std::size_t length = std::min<std::size_t>(cell.text.size(), item.cchTextMax - 1);
    std::memcpy(item.pszText, cell.text.data(), length);
    item.pszText[length] = '\0';
  }
  if (item.mask & win::LVIF_IMAGE)
    item.iImage = cell.image;
  if (item.mask & win::LVIF_STATE)
    item.state = row.state & item.stateMask;
  if (item.mask & win::LVIF_PARAM)
    item.lParam = row.param;
  if (item.mask & win::LVIF_INDENT)
    item.iIndent = row.indent;
  return true;
}

// The new state and param are read from the row at the time of sending, so callers choose whether
// to notify before or after their change. An invalid index leaves both zero.
win::LRESULT ListView::NotifyRow(win::UINT code,
                                 int index,
                                 win::UINT old_state,
                                 win::UINT changed) {
  win::NMLISTVIEW info{};
  info.iItem = index;
  if (Valid(index)) {
    info.uNewState = Row(index).state;
    info.lParam = Row(index).param;
  }
  info.uOldState = old_state;
  info.uChanged = changed;
  return SendNotify(hwnd(), &info.hdr, code);
}

// Changes the bits in mask and leaves the rest. If nothing differs it returns true without a
// notification or repaint, which also ends a handler that sets the same state again.
bool ListView::SetState(int index, win::UINT state, win::UINT mask) {
  if (index == -1) {
    for (int i = 0; i < Count(); ++i)
      SetState(i, state, mask);
    return true;
  }
  if (!Valid(index))
    return false;
  win::UINT old_state = Row(index).state;
  // For example, state 0x1001 with 0x2 set under mask 0x2 becomes 0x1003: selected, with focus and
  // the unchecked box kept.
  win::UINT new_state = (old_state & ~mask) | (state & mask);
  if (new_state == old_state)
    return true;
  // Other selected rows are cleared first, each with its own notification. Those nested calls
  // clear the selected bit, so they do not enter this branch again.
  if ((new_state & win::LVIS_SELECTED) && (Style() & win::LVS_SINGLESEL)) {
    for (int i = 0; i < Count(); ++i) {
      if (i != index && (Row(i).state & win::LVIS_SELECTED))
        SetState(i, 0, win::LVIS_SELECTED);
    }
  }
  // The notification may come back with changes of its own: keep the row's index checked.
  if (!Valid(index))
    return false;
  Row(index).state = new_state;
  // Focus sits on one row at a time: the previous holder loses its bit before focused_ moves.
  if (new_state & win::LVIS_FOCUSED) {
    if (Valid(focused_) && focused_ != index)
      Row(focused_).state &= ~win::LVIS_FOCUSED;
    focused_ = index;
  }
  NotifyRow(win::LVN_ITEMCHANGED, index, old_state, win::LVIF_STATE);
  Changed();
  return true;
}

bool ListView::Delete(int index) {
  if (!Valid(index))
    return false;
  // Sent while the row still exists, so the receiver can read its param and release what it refers
  // to. The receiver may also delete rows, hence the second check.
  NotifyRow(win::LVN_DELETEITEM, index, 0, 0);
  if (!Valid(index))
    return false;
  rows_.erase(rows_.begin() + index);
  // Focus is dropped with its row; a focused row further down moves up by one.
  if (focused_ == index)
    focused_ = -1;
  else if (focused_ > index)
    --focused_;
  Changed();
  return true;
}

// Looks strictly after start, so passing the last result back continues the walk. Given both
// flags, a row must satisfy both; given neither, the next row is returned.
int ListView::NextItem(int start, win::UINT flags) {
  for (int i = std::max(start + 1, 0); i < Count(); ++i) {
    win::UINT state = Row(i).state;
    if ((flags & win::LVNI_SELECTED) && !(state & win::LVIS_SELECTED))
      continue;
    if ((flags & win::LVNI_FOCUSED) && !(state & win::LVIS_FOCUSED))
      continue;
    return i;
  }
  return -1;
}

// Resets the output first, so every miss leaves iItem at -1. A row is found by division and its
// column by comparing x with the header's spans; at y 55 under a 20-pixel header, 35 / 16 picks
// the third visible row.
int ListView::HitTest(win::LVHITTESTINFO& info, bool sub_items) {
  info.flags = win::LVHT_NOWHERE;
  info.iItem = -1;
  info.iSubItem = 0;
  int y = info.pt.y - HeaderHeight();
  // Needed before the division, which rounds towards zero: a point 5 pixels up in the header would
  // otherwise count as the top row.
  if (y < 0 || info.pt.x < 0)
    return -1;
  int index = top_ + y / RowHeight();
  if (!Valid(index))
    return -1;
  int column = -1;
  for (int c = 0; c < Columns(); ++c) {
    win::RECT span = ColumnRect(c);
    // The right edge is excluded, so a point on the border between two columns belongs to the
    // right-hand one.
    if (info.pt.x >= span.left && info.pt.x < span.right)
      column = c;
  }
  if (column < 0)
    return -1;
  auto inside = [&](const win::RECT& area) {
    return info.pt.x >= area.left && info.pt.x < area.right;
  };
  // In column 0 whatever is not an image counts as label. Other columns count only with full row
  // selection or when the caller asked for sub items; otherwise a point there misses the row.
  CellLayout first = Layout(index, 0);
  if (column == 0 && inside(first.state_icon))
    info.flags = win::LVHT_ONITEMSTATEICON;
  else if (column == 0 && inside(first.icon))
    info.flags = win::LVHT_ONITEMICON;
  else if (column == 0 || (extended_ & win::LVS_EX_FULLROWSELECT) || sub_items)
    info.flags = win::LVHT_ONITEMLABEL;
  else
    return -1;
  info.iItem = index;
  info.iSubItem = column;
  return index;
}

// Creates or destroys the built-in check boxes as the style bit goes on or off.
void ListView::SetExtendedStyle(win::DWORD mask, win::DWORD style) {
  // A mask of 0 means that all the bits are replaced.
  if (!mask)
    mask = ~0u;
  extended_ = (extended_ & ~mask) | (style & mask);
  bool boxes = extended_ & win::LVS_EX_CHECKBOXES;
  if (boxes && !check_boxes_) {
    check_boxes_ = MakeCheckBoxImages();
    // Only rows without a state image are set to unchecked. Turning the style off leaves the rows'
    // bits alone, so turning it on again brings back earlier check marks.
    for (ListRow& row : rows_) {
      if (!(row.state & win::LVIS_STATEIMAGEMASK))
        row.state |= win::INDEXTOSTATEIMAGEMASK(1);
    }
  } else if (!boxes && check_boxes_) {
    // The member becomes null as the list is destroyed, so later painting and the destructor do
    // not use the old handle.
    win::ImageList_Destroy(std::exchange(check_boxes_, nullptr));
  }
  Changed();
}

// State image 2 becomes 1, and any other becomes 2. The mask keeps selection and focus as they
// are.
void ListView::ToggleCheck(int index) {
  win::UINT image = (Row(index).state & win::LVIS_STATEIMAGEMASK) >> 12;
  SetState(index, win::INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), win::LVIS_STATEIMAGEMASK);
}

// The hit is worked out once and reported in the notification, with iItem -1 for a miss. Selection
// changes come before NM_CLICK, so its receiver sees the new selection.
void ListView::OnButton(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  win::LVHITTESTINFO info{};
  info.pt = win::POINT{win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam)};
  int index = HitTest(info, false);
  win::NMITEMACTIVATE activate{};
  activate.iItem = index;
  activate.iSubItem = info.iSubItem;
  activate.ptAction = info.pt;
  // A right click is only reported: it moves neither focus nor selection.
  if (message == win::WM_RBUTTONDOWN) {
    SendNotify(hwnd(), &activate.hdr, win::NM_RCLICK);
    return;
  }
  if (win::GetFocus() != hwnd())
    win::SetFocus(hwnd());
  if (message == win::WM_LBUTTONDBLCLK) {
    SendNotify(hwnd(), &activate.hdr, win::NM_DBLCLK);
    return;
  }
  // A click on a box toggles that row and leaves the selection alone.
  if (index >= 0 && check_boxes_ && (info.flags & win::LVHT_ONITEMSTATEICON)) {
    ToggleCheck(index);
  } else if (index >= 0 && (wparam & win::MK_CONTROL) && !(Style() & win::LVS_SINGLESEL)) {
    // The exclusive or flips the selected bit, and the mask discards the other bits of the value.
    // Focus follows in a second call, whichever way the selection went.
    SetState(index, Row(index).state ^ win::LVIS_SELECTED, win::LVIS_SELECTED);
    SetState(index, win::LVIS_FOCUSED, win::LVIS_FOCUSED);
  } else {
    // A plain click deselects the other rows before selecting its own; a click on empty space,
    // index -1, therefore clears the selection.
    for (int i = 0; i < Count(); ++i) {
      if (i != index && (Row(i).state & win::LVIS_SELECTED))
        SetState(i, 0, win::LVIS_SELECTED);
    }
    if (index >= 0)
      SetState(index, win::LVIS_SELECTED | win::LVIS_FOCUSED,
               win::LVIS_SELECTED | win::LVIS_FOCUSED);
  }
  SendNotify(hwnd(), &activate.hdr, win::NM_CLICK);
}

void ListView::OnKey(int key) {
  if (rows_.empty())
    return;
  // Movement starts from the focused row, or else the first selected one; -1 means neither, and
  // both arrows then go to row 0.
  int at = Valid(focused_) ? focused_ : NextItem(-1, win::LVNI_SELECTED);
  // Leaves one row selected and scrolls no further than needed to show it. With top_ at 0 and a
  // page of 11, moving to row 11 sets top_ to 1.
  auto move_to = [&](int index) {
    index = std::clamp(index, 0, Count() - 1);
    for (int i = 0; i < Count(); ++i) {
      if (i != index && (Row(i).state & win::LVIS_SELECTED))
        SetState(i, 0, win::LVIS_SELECTED);
    }
    SetState(index, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
    int page = PageRows();
    if (index < top_)
      top_ = index;
    else if (index >= top_ + page)
      top_ = index - page + 1;
    Changed();
  };
  switch (key) {
    case win::VK_UP:
      move_to(at < 0 ? 0 : at - 1);
      break;
    case win::VK_DOWN:
      move_to(at + 1);
      break;
    case win::VK_HOME:
      move_to(0);
      break;
    case win::VK_END:
      move_to(Count() - 1);
      break;
    case win::VK_SPACE:
      if (check_boxes_) {
        // Toggling changes only state image bits, so it does not disturb the selection being
        // walked.
        for (int i = NextItem(-1, win::LVNI_SELECTED); i >= 0; i = NextItem(i, win::LVNI_SELECTED))
          ToggleCheck(i);
      }
      break;
    default:
      break;
  }
}

// The header is placed last because it needs the offset that Changed has clamped; the amounts
// passed in may overshoot freely.
void ListView::ScrollBy(int dx, int rows) {
  scroll_x_ += dx;
  top_ += rows;
  Changed();
  PlaceHeader();
}

void ListView::Paint(win::HDC dc) {
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  bool focused = win::GetFocus() == hwnd();
  int columns = Columns();
  for (int index = top_; index < Count(); ++index) {
    // Stops at the first row that starts below the window, so a partly visible last row is still
    // drawn although PageRows leaves it out.
    if (HeaderHeight() + (index - top_) * RowHeight() >= ClientHeight())
      break;
    ListRow& row = Row(index);
    // The selection shows only while the list has the focus, unless LVS_SHOWSELALWAYS is set.
    bool highlighted =
        (row.state & win::LVIS_SELECTED) && (focused || (Style() & win::LVS_SHOWSELALWAYS));
    for (int column = 0; column < columns; ++column) {
      CellLayout layout = Layout(index, column);
      int width = 0, height = 0;
      win::UINT state_image = (row.state & win::LVIS_STATEIMAGEMASK) >> 12;
      // Number 0 means no state image. The width test also ensures that StateImages is not null
      // here, since Layout fills that area only when it has a list.
      if (column == 0 && state_image && layout.state_icon.right > layout.state_icon.left &&
          win::ImageList_GetIconSize(StateImages(), &width, &height))
        win::ImageList_Draw(StateImages(), static_cast<int>(state_image), dc,
                            layout.state_icon.left, layout.cell.top, win::ILD_TRANSPARENT);
      ListCell& cell = Cell(row, column);
      if (layout.icon.right > layout.icon.left && cell.image >= 0)
        win::ImageList_Draw(small_, cell.image, dc, layout.icon.left, layout.cell.top,
                            win::ILD_TRANSPARENT);
      // Only the label area is filled, so images keep their background. Without full row selection
      // the highlight stays in the first cell.
      bool fill = highlighted && (column == 0 || (extended_ & win::LVS_EX_FULLROWSELECT));
      if (fill) {
        win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
        win::FillRect(dc, &layout.label, brush);
        win::DeleteObject(brush);
      }
      win::SetTextColor(dc,
                        win::GetSysColor(fill ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_WINDOWTEXT));
      win::RECT text{layout.label.left + kCellMargin, layout.label.top,
                     layout.label.right - kCellMargin, layout.label.bottom};
      int format = column < static_cast<int>(column_formats_.size())
                       ? column_formats_[static_cast<std::size_t>(column)]
                       : 0;
      win::UINT align = (format & win::LVCFMT_JUSTIFYMASK) == win::LVCFMT_RIGHT    ? win::DT_RIGHT
                        : (format & win::LVCFMT_JUSTIFYMASK) == win::LVCFMT_CENTER ? win::DT_CENTER
                                                                                   : win::DT_LEFT;
      // DT_NOPREFIX draws an ampersand as it stands instead of underlining the next letter.
      win::DrawText(dc, cell.text.c_str(), -1, &text,
                    align | win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
    }
  }
}

win::LRESULT ListView::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Row and column messages carry their index in wparam. The cast turns an all-ones wparam back
  // into -1, which means every row for a state change and the beginning for a search.
  int index = static_cast<int>(wparam);
  switch (message) {
    case win::WM_CREATE: {
      // With LVS_NOCOLUMNHEADER the header is created hidden rather than left out, because it
      // still stores the columns.
      header_ = win::CreateWindowEx(0, win::WC_HEADER, "",
                                    win::WS_CHILD | win::HDS_BUTTONS |
                                        (Style() & win::LVS_NOCOLUMNHEADER ? 0 : win::WS_VISIBLE),
                                    0, 0, ClientWidth(), win::kHeaderHeight, hwnd(), nullptr,
                                    nullptr, nullptr);
      // -1 makes the creation of the list fail when it has no header.
      return header_ ? 0 : -1;
    }
    case win::WM_SIZE:
      PlaceHeader();
      Changed();
      return 0;
    case win::WM_NOTIFY: {
      const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
      if (!header || header->hwndFrom != header_)
        return 0;
      if (header->code == win::HDN_ITEMCLICKA) {
        win::NMLISTVIEW info{};
        // A column click concerns no row, so iItem is -1 and the column travels in iSubItem.
        info.iItem = -1;
        info.iSubItem = reinterpret_cast<const win::NMHEADER*>(header)->iItem;
        SendNotify(hwnd(), &info.hdr, win::LVN_COLUMNCLICK);
      } else if (header->code == win::HDN_ITEMCHANGEDA || header->code == win::HDN_ENDTRACKA) {
        Changed();
      }
      return 0;
    }
    case win::LVM_GETITEMCOUNT:
      return Count();
    case win::LVM_INSERTITEM:
      return lparam ? Insert(*reinterpret_cast<const win::LVITEM*>(lparam)) : -1;
    case win::LVM_SETITEM:
      return lparam && Set(*reinterpret_cast<const win::LVITEM*>(lparam)) ? win::TRUE : win::FALSE;
    case win::LVM_GETITEM:
      return lparam && Get(*reinterpret_cast<win::LVITEM*>(lparam)) ? win::TRUE : win::FALSE;
    case win::LVM_SETITEMTEXT:
    case win::LVM_GETITEMTEXT: {
      auto* item = reinterpret_cast<win::LVITEM*>(lparam);
      if (!item)
        return 0;
      // Row and mask come from the message, so they are set on a copy and the caller's structure
      // keeps its fields. The text pointer is shared, so Get still writes into the caller's
      // buffer.
      win::LVITEM copy = *item;
      copy.iItem = index;
      copy.mask = win::LVIF_TEXT;
      if (message == win::LVM_SETITEMTEXT)
        return Set(copy) ? win::TRUE : win::FALSE;
      if (!Get(copy))
        return 0;
      return copy.pszText ? static_cast<win::LRESULT>(std::strlen(copy.pszText)) : 0;
    }
    case win::LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const win::LVITEM*>(lparam);
      return item && SetState(index, item->state, item->stateMask) ? win::TRUE : win::FALSE;
    }
    case win::LVM_GETITEMSTATE:
      return Valid(index)
                 ? static_cast<win::LRESULT>(Row(index).state & static_cast<win::UINT>(lparam))
                 : 0;
    case win::LVM_DELETEITEM:
      return Delete(index) ? win::TRUE : win::FALSE;
    case win::LVM_DELETEALLITEMS:
      // Going through Delete sends a notification for each row, and taking the last one avoids
      // shifting those that remain.
      while (!rows_.empty())
        Delete(Count() - 1);
      return win::TRUE;
    case win::LVM_GETNEXTITEM:
      return NextItem(index, static_cast<win::UINT>(lparam));
    case win::LVM_GETSELECTEDCOUNT:
      return std::count_if(rows_.begin(), rows_.end(),
                           [](const ListRow& row) { return row.state & win::LVIS_SELECTED; });
    case win::LVM_GETITEMRECT:
    case win::LVM_GETSUBITEMRECT: {
      auto* rect = reinterpret_cast<win::RECT*>(lparam);
      if (!rect || !Valid(index) || !Columns())
        return win::FALSE;
      // The rectangle is input as well as output: left holds the part wanted and top the sub item.
      // Both are read before the result overwrites them.
      int column = message == win::LVM_GETSUBITEMRECT ? rect->top : 0;
      if (column < 0 || column >= Columns())
        return win::FALSE;
      CellLayout layout = Layout(index, column);
      switch (rect->left) {
        // Without a small image area the state image area is returned.
        case win::LVIR_ICON:
          *rect = layout.icon.right > layout.icon.left ? layout.icon : layout.state_icon;
          break;
        case win::LVIR_LABEL:
          *rect = layout.label;
          break;
        // A request for the whole item runs to the right edge of the last column; a sub item gets
        // its own cell.
        default:
          *rect = layout.cell;
          if (message == win::LVM_GETITEMRECT)
            rect->right = ColumnRect(Columns() - 1).right;
      }
      return win::TRUE;
    }
    case win::LVM_HITTEST:
    case win::LVM_SUBITEMHITTEST:
      return lparam ? HitTest(*reinterpret_cast<win::LVHITTESTINFO*>(lparam),
                              message == win::LVM_SUBITEMHITTEST)
                    : -1;
    case win::LVM_ENSUREVISIBLE:
      if (!Valid(index))
        return win::FALSE;
      if (index < top_)
        top_ = index;
      else if (index >= top_ + PageRows())
        top_ = index - PageRows() + 1;
      Changed();
      return win::TRUE;
    case win::LVM_SCROLL:
      // The vertical distance arrives in pixels and is cut to whole rows: 40 pixels at a row
      // height of 16 scroll 2 rows.
      ScrollBy(index, static_cast<int>(lparam) / RowHeight());
      return win::TRUE;
    case win::LVM_GETTOPINDEX:
      return top_;
    case win::LVM_GETCOUNTPERPAGE:
      return PageRows();
    case win::LVM_INSERTCOLUMN:
    case win::LVM_SETCOLUMN: {
      const auto* column = reinterpret_cast<const win::LVCOLUMN*>(lparam);
      if (!column)
        return -1;
      // Insertion and change share this translation; only fields named in the column's mask reach
      // the header, so a change leaves the others as they were.
      win::HDITEM item{};
      if (column->mask & win::LVCF_WIDTH) {
        item.mask |= win::HDI_WIDTH;
        item.cxy = column->cx;
      }
      if (column->mask & win::LVCF_TEXT) {
        item.mask |= win::HDI_TEXT;
        item.pszText = column->pszText;
      }
      if (column->mask & win::LVCF_FMT) {
        item.mask |= win::HDI_FORMAT;
        item.fmt = column->fmt;
      }
      if (message == win::LVM_SETCOLUMN) {
        // The range check comes first because the index goes straight into column_formats_.
        if (index < 0 || index >= Columns())
          return win::FALSE;
        if (column->mask & win::LVCF_FMT)
          column_formats_[static_cast<std::size_t>(index)] = column->fmt;
        win::SendMessage(header_, win::HDM_SETITEM, wparam, reinterpret_cast<win::LPARAM>(&item));
        Changed();
        return win::TRUE;
      }
      index = static_cast<int>(win::SendMessage(header_, win::HDM_INSERTITEM, wparam,
                                                reinterpret_cast<win::LPARAM>(&item)));
      // The header decides the final position, so its answer, not the requested index, places the
      // format. On failure column_formats_ stays unchanged.
      if (index >= 0)
        column_formats_.insert(column_formats_.begin() + index,
                               column->mask & win::LVCF_FMT ? column->fmt : 0);
      Changed();
      return index;
    }
    case win::LVM_DELETECOLUMN:
      if (index < 0 || index >= Columns())
        return win::FALSE;
      win::SendMessage(header_, win::HDM_DELETEITEM, wparam, 0);
      column_formats_.erase(column_formats_.begin() + index);
      Changed();
      return win::TRUE;
    case win::LVM_GETCOLUMN: {
      auto* column = reinterpret_cast<win::LVCOLUMN*>(lparam);
      if (!column || index < 0 || index >= Columns())
        return win::FALSE;
      win::HDITEM item{};
      item.mask = win::HDI_WIDTH | win::HDI_FORMAT | win::HDI_TEXT;
      // The header writes the title straight into the caller's buffer; without one, the size
      // passed is 0.
      item.pszText = column->pszText;
      item.cchTextMax = column->pszText ? column->cchTextMax : 0;
      win::SendMessage(header_, win::HDM_GETITEM, wparam, reinterpret_cast<win::LPARAM>(&item));
      if (column->mask & win::LVCF_WIDTH)
        column->cx = item.cxy;
      if (column->mask & win::LVCF_FMT)
        column->fmt = column_formats_[static_cast<std::size_t>(index)];
      if (column->mask & win::LVCF_SUBITEM)
        column->iSubItem = index;
      return win::TRUE;
    }
    case win::LVM_GETCOLUMNWIDTH: {
      win::HDITEM item{};
      item.mask = win::HDI_WIDTH;
      return win::SendMessage(header_, win::HDM_GETITEM, wparam,
                              reinterpret_cast<win::LPARAM>(&item))
                 ? item.cxy
                 : 0;
    }
    case win::LVM_SETCOLUMNWIDTH: {
      win::HDITEM item{};
      item.mask = win::HDI_WIDTH;
      // The low word is sign-extended so that the autosize requests, -1 and -2, survive; read as
      // unsigned they would be 65535 and 65534.
      item.cxy = static_cast<int>(static_cast<short>(win::LOWORD(static_cast<win::DWORD>(lparam))));
      if (item.cxy == win::LVSCW_AUTOSIZE || item.cxy == win::LVSCW_AUTOSIZE_USEHEADER)
        item.cxy = ContentWidth(index, item.cxy == win::LVSCW_AUTOSIZE_USEHEADER);
      return win::SendMessage(header_, win::HDM_SETITEM, wparam,
                              reinterpret_cast<win::LPARAM>(&item));
    }
    case win::LVM_GETHEADER:
      return reinterpret_cast<win::LRESULT>(header_);
    case win::LVM_SETIMAGELIST: {
      auto list = reinterpret_cast<win::HIMAGELIST>(lparam);
      win::HIMAGELIST& slot = index == win::LVSIL_STATE   ? state_
                              : index == win::LVSIL_SMALL ? small_
                                                          : normal_;
      // The previous list goes back to the caller, who remains responsible for it.
      win::HIMAGELIST previous = std::exchange(slot, list);
      Changed();
      return reinterpret_cast<win::LRESULT>(previous);
    }
    case win::LVM_GETIMAGELIST:
      return reinterpret_cast<win::LRESULT>(index == win::LVSIL_STATE   ? StateImages()
                                            : index == win::LVSIL_SMALL ? small_
                                                                        : normal_);
    case win::LVM_SETEXTENDEDLISTVIEWSTYLE: {
      win::DWORD previous = extended_;
      SetExtendedStyle(static_cast<win::DWORD>(wparam), static_cast<win::DWORD>(lparam));
      return static_cast<win::LRESULT>(previous);
    }
    case win::LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<win::LRESULT>(extended_);
    case win::LVM_SORTITEMS: {
      auto compare = reinterpret_cast<win::PFNLVCOMPARE>(lparam);
      if (!compare)
        return win::FALSE;
      win::LPARAM data = static_cast<win::LPARAM>(wparam);
      // Rows are compared by param, with the caller's extra value from wparam. The sort is stable,
      // so rows that compare as 0 keep their order.
      std::stable_sort(rows_.begin(), rows_.end(), [&](const ListRow& a, const ListRow& b) {
        return compare(a.param, b.param, data) < 0;
      });
      // Rows have moved, so the focus index is found again from the bit each row carries with it.
      focused_ = -1;
      for (int i = 0; i < Count(); ++i) {
        if (Row(i).state & win::LVIS_FOCUSED)
          focused_ = i;
      }
      Changed();
      return win::TRUE;
    }
    case win::WM_KEYDOWN:
      OnKey(index);
      return 0;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
      OnButton(message, wparam, lparam);
      return 0;
    case win::WM_VSCROLL:
    case win::WM_HSCROLL: {
      bool vertical = message == win::WM_VSCROLL;
      // Vertical amounts are rows and horizontal ones are pixels, matching top_ and scroll_x_.
      int line = vertical ? 1 : 5;
      int page = vertical ? PageRows() : ClientWidth();
      int now = vertical ? top_ : scroll_x_;
      int to = now;
      switch (win::LOWORD(wparam)) {
        case win::SB_LINEUP:
          to = now - line;
          break;
        case win::SB_LINEDOWN:
          to = now + line;
          break;
        case win::SB_PAGEUP:
          to = now - page;
          break;
        case win::SB_PAGEDOWN:
          to = now + page;
          break;
        case win::SB_THUMBPOSITION:
        case win::SB_THUMBTRACK:
          to = static_cast<short>(win::HIWORD(wparam));
          break;
        case win::SB_TOP:
          to = 0;
          break;
        case win::SB_BOTTOM:
          // A value far past the end; Changed clamps it to the last valid position.
          to = 1 << 20;
          break;
        default:
          break;
      }
      // ScrollBy takes distances, so the target is turned into a difference from the current
      // position.
      ScrollBy(vertical ? 0 : to - now, vertical ? to - now : 0);
      return 0;
    }
    case win::WM_MOUSEWHEEL:
      // One wheel notch is 120: turned forward it gives -3, three rows up. A smaller movement
      // divides to 0 and does not scroll.
      ScrollBy(0, -static_cast<short>(win::HIWORD(wparam)) / 120 * 3);
      return 0;
    case win::WM_DESTROY:
      // Rows go before the default handling, so owners get a deletion notification for each and
      // can free what its param refers to.
      while (!rows_.empty())
        Delete(Count() - 1);
      return ControlDefaults(hwnd(), message, wparam, lparam);
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

// ListView is local to this file, so its class can be reached from elsewhere only through this
// registration.
void RegisterListViewClass() {
  RegisterControlClass(win::WC_LISTVIEW, ControlWindowProc<ListView>);
}

}  // namespace ui
