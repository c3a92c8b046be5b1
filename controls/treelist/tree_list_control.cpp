/*
 * Runs a list and a tree pane as one tree-list, where list row n, counted from 0, stands for the
 * nth tree item reachable through expanded parents. The tree holds the structure and rows are
 * found by walking it, with no stored mapping, so rows must change in step with expanding,
 * collapsing and deleting. Tree notifications reach OnNotify and pass to OnTreeNotify, which adds
 * or drops rows and aligns selection and scrolling, while OnChildNotify carries a row selection
 * back to the tree. Until Initialize has succeeded, tree_ may be null.
 */
#include "controls/treelist/tree_list_control.h"

#include "controls/window/control_messages.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/input.h"

namespace {

// Child, visible, tab stop, no scrolling, no tooltips, selection always shown, lines at the
// root, lines, buttons.
constexpr win::DWORD kTreeStyle = 0x500120A7;
constexpr win::DWORD kNoScroll = 0x2000;  // TVS_NOSCROLL

}  // namespace

TreeListControl::TreeListControl(win::DWORD style_flags, win::UINT empty_text_id)
    : PaneListControl(style_flags | talvora_style::kPaneNotifyCommands, empty_text_id) {}

TreeListControl::~TreeListControl() {
  // The rows and the tree go while this object can still delete their data.
  if (tree_)
    tree_->DestroyWindow();
  DestroyWindow();
}

bool TreeListControl::Initialize(mfc::CImageList* normal,
                                 mfc::CImageList* small,
                                 mfc::CImageList* state) {
  SetStyleFlags(GetStyleFlags() | talvora_style::kPaneNotifyCommands);
  if (!PaneListControl::Initialize(normal, small, state))
    return false;
  // A repeated call keeps the existing tree and goes on to renew its height and layout.
  if (!tree_) {
    tree_ = CreateTreeWindow();
    if (!tree_)
      return false;
    SetPane(tree_column_, tree_.get());
  }
  tree_->SetItemHeight(GetRowHeight());
  LayoutPanes();
  return true;
}

std::unique_ptr<mfc::CTreeCtrl> TreeListControl::CreateTreeWindow() {
  auto tree = std::make_unique<mfc::CTreeCtrl>();
  if (!tree->Create(kTreeStyle, win::RECT{0, 0, 10, 10}, this, 0))
    return nullptr;
  return tree;
}

bool TreeListControl::DeleteAllItems() {
  const bool rows = PaneListControl::DeleteAllItems();
  // The row result is tested last, so a failure there does not stop the tree from being cleared.
  return (!tree_ || tree_->DeleteAllItems()) && rows;
}

bool TreeListControl::DeleteItem(int row) {
  const win::HTREEITEM item = ItemAtRow(row);
  return item && DeleteTreeItem(item);
}

bool TreeListControl::DeleteTreeItem(win::HTREEITEM item) {
  if (!tree_ || !item)
    return false;
  // Rows go first, because RowOfItem and the subtree walk read the tree as it still stands. An
  // item under a collapsed parent has no row (-1), and then only the tree changes.
  const int row = RowOfItem(item);
  if (row >= 0) {
    if (IsItemExpanded(item))
      DeleteSubtreeRows(item, row + 1);
    PaneListControl::DeleteItem(row);
  }
  tree_->Expand(item, win::TVE_COLLAPSE);
  return tree_->DeleteItem(item);
}

bool TreeListControl::RemoveChildren(win::HTREEITEM item) {
  if (!tree_ || !item)
    return false;
  // TVM_EXPAND sends no expand notifications, so both are sent by hand and take the same path
  // through OnNotify as a collapse by the user. The first must precede Expand: OnTreeNotify drops
  // the rows only while the item is still expanded, and it needs the children to count them.
  win::NMTREEVIEW change{};
  change.hdr.hwndFrom = tree_->m_hWnd;
  change.hdr.idFrom = 0;
  change.action = win::TVE_COLLAPSE;
  change.itemNew.hItem = item;
  change.itemNew.mask = win::TVIF_HANDLE | win::TVIF_STATE;
  change.itemNew.state = tree_->GetItemState(item, ~0u);
  change.hdr.code = win::TVN_ITEMEXPANDINGA;
  SendMessage(win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&change));
  tree_->Expand(item, win::TVE_COLLAPSE);
  change.itemNew.state = tree_->GetItemState(item, ~0u);
  change.hdr.code = win::TVN_ITEMEXPANDEDA;
  SendMessage(win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&change));
  while (const win::HTREEITEM child = tree_->GetChildItem(item))
    tree_->DeleteItem(child);
  return true;
}

// The children only supply the count: each deletion moves the next row up to the same index. Rows
// of deeper levels must be gone already, or they would be deleted in place of a sibling's.
void TreeListControl::DeleteChildRows(win::HTREEITEM item, int row) {
  for (win::HTREEITEM child = tree_->GetChildItem(item); child;
       child = tree_->GetNextSiblingItem(child))
    PaneListControl::DeleteItem(row);
}

bool TreeListControl::IsItemExpanded(win::HTREEITEM item) const {
  return item == win::TVI_ROOT || (tree_ && tree_->GetItemState(item, win::TVIS_EXPANDED) != 0);
}

win::HTREEITEM TreeListControl::NextVisible(win::HTREEITEM item) const {
  if (IsItemExpanded(item)) {
    if (const win::HTREEITEM child = tree_->GetChildItem(item))
      return child;
  }
  // With no child to enter, the next item is the next sibling of the item itself or of its nearest
  // ancestor that has one.
  for (win::HTREEITEM at = item; at && at != win::TVI_ROOT; at = tree_->GetParentItem(at)) {
    if (const win::HTREEITEM next = tree_->GetNextSiblingItem(at))
      return next;
  }
  return nullptr;
}

int TreeListControl::RowOfItem(win::HTREEITEM item) const {
  if (!tree_ || !item || item == win::TVI_ROOT)
    return -1;
  // One collapsed ancestor is enough to leave the item without a row.
  for (win::HTREEITEM up = tree_->GetParentItem(item); up; up = tree_->GetParentItem(up)) {
    if (!IsItemExpanded(up))
      return -1;
  }
  int row = 0;
  for (win::HTREEITEM at = tree_->GetChildItem(win::TVI_ROOT); at; at = NextVisible(at), ++row) {
    if (at == item)
      return row;
  }
  return -1;
}

win::HTREEITEM TreeListControl::ItemAtRow(int row) const {
  if (!tree_ || row < 0)
    return nullptr;
  win::HTREEITEM at = tree_->GetChildItem(win::TVI_ROOT);
  for (; at && row > 0; --row)
    at = NextVisible(at);
  return at;
}

void TreeListControl::RebuildRows() {
  // The base call is named explicitly because this class's DeleteAllItems would clear the tree
  // too, leaving nothing to rebuild from.
  PaneListControl::DeleteAllItems();
  if (tree_)
    InsertSubtreeRows(win::TVI_ROOT, 0);
}

// Places the direct children as one block, then opens gaps for the expanded ones. For A (expanded,
// with A1 and A2) and B at row 3: A and B take 3 and 4, A1 and A2 go in at 4 and 5, B moves to 6,
// and the result is 7, the row after the subtree.
int TreeListControl::InsertSubtreeRows(win::HTREEITEM item, int row) {
  InsertChildRows(item, row);
  int at = row;
  for (win::HTREEITEM child = tree_->GetChildItem(item); child;
       child = tree_->GetNextSiblingItem(child)) {
    ++at;
    if (IsItemExpanded(child) && tree_->GetChildItem(child))
      at = InsertSubtreeRows(child, at);
  }
  return at;
}

// Deeper rows go first, so that the direct children end up adjacent. With A at 3, A1 and A2 at 4
// and 5 and B at 6, the call for A deletes row 4 twice, B moves up to 4, and DeleteChildRows then
// deletes row 3 twice.
void TreeListControl::DeleteSubtreeRows(win::HTREEITEM item, int row) {
  int at = row;
  for (win::HTREEITEM child = tree_->GetChildItem(item); child;
       child = tree_->GetNextSiblingItem(child)) {
    if (IsItemExpanded(child) && tree_->GetChildItem(child))
      DeleteSubtreeRows(child, at + 1);
    ++at;
  }
  DeleteChildRows(item, row);
}

void TreeListControl::SynchronizeScroll() {
  if (!tree_)
    return;
  const int tree_position = RowOfItem(tree_->GetFirstVisibleItem());
  const int list_position = GetTopIndex();
  win::RECT first{};
  if (tree_position < 0 || tree_position == list_position || !GetItemRect(0, &first, 0))
    return;
  // The distance is in pixels: with the tree at row 12, the list at 9 and rows 18 high, the list
  // scrolls down by 54.
  Scroll(win::SIZE{0, (tree_position - list_position) * (first.bottom - first.top)});
  tree_->UpdateWindow();
}

void TreeListControl::OnTreeNotify(const win::NMHDR& header) {
  switch (header.code) {
    case win::TVN_ITEMEXPANDINGA: {
      const auto& change = reinterpret_cast<const win::NMTREEVIEW&>(header);
      const win::HTREEITEM item = change.itemNew.hItem;
      const int row = RowOfItem(item);
      if (change.action & win::TVE_COLLAPSE) {
        // The rows are removed before the tree collapses; for an item already collapsed there is
        // nothing to remove.
        if (row >= 0 && IsItemExpanded(item))
          DeleteSubtreeRows(item, row + 1);
      } else {
        OnExpanding(item, row);
      }
      return;
    }
    case win::TVN_ITEMEXPANDEDA: {
      const auto& change = reinterpret_cast<const win::NMTREEVIEW&>(header);
      const win::HTREEITEM item = change.itemNew.hItem;
      const int row = RowOfItem(item);
      if (change.action & win::TVE_COLLAPSE) {
        OnCollapsed(item, row);
      } else if (row >= 0) {
        InsertSubtreeRows(item, row + 1);
      }
      SynchronizeScroll();
      return;
    }
    case win::TVN_SELCHANGEDA: {
      const auto& change = reinterpret_cast<const win::NMTREEVIEW&>(header);
      const int row = RowOfItem(change.itemNew.hItem);
      // Leaving a selected row alone, as OnChildNotify leaves a selected item alone, keeps the two
      // selections from triggering each other endlessly.
      if (row >= 0 && !(GetItemState(row, win::LVIS_SELECTED) & win::LVIS_SELECTED))
        SetItemState(row, win::LVIS_SELECTED | win::LVIS_FOCUSED,
                     win::LVIS_SELECTED | win::LVIS_FOCUSED);
      if (change.itemNew.hItem) {
        // The no-scroll style is lifted for this call so that EnsureVisible can scroll the tree.
        tree_->ModifyStyle(kNoScroll, 0);
        tree_->EnsureVisible(change.itemNew.hItem);
        tree_->ModifyStyle(0, kNoScroll);
      }
      SynchronizeScroll();
      return;
    }
    case win::TVN_KEYDOWN:
      OnTreeKey(reinterpret_cast<const win::NMTVKEYDOWN&>(header).wVKey);
      return;
    case win::NM_DBLCLK:
      OnTreeDoubleClick();
      return;
    default:
      return;
  }
}

bool TreeListControl::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  if (!tree_ || header->hwndFrom != tree_->m_hWnd)
    return PaneListControl::OnNotify(wparam, lparam, result);
  // The tree handles its own notification first, as a reflected one.
  *result = tree_->SendMessage(mfc::WM_REFLECT_BASE + win::WM_NOTIFY, wparam, lparam);
  // Zero lets the tree go on with its default handling of the double click or key, whatever the
  // reflected handler returned.
  if (header->code == win::NM_DBLCLK || header->code == win::TVN_KEYDOWN)
    *result = 0;
  OnTreeNotify(*header);
  return true;
}

bool TreeListControl::OnChildNotify(win::UINT message,
                                    win::WPARAM wparam,
                                    win::LPARAM lparam,
                                    win::LRESULT* result) {
  if (message == win::WM_NOTIFY && tree_ &&
      reinterpret_cast<const win::NMHDR*>(lparam)->code == win::LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const win::NMLISTVIEW*>(lparam);
    // Only a change from unselected to selected moves the tree's selection; a negative iItem names
    // no single row.
    if (change->iItem >= 0 && (change->uChanged & win::LVIF_STATE) &&
        (change->uNewState & win::LVIS_SELECTED) && !(change->uOldState & win::LVIS_SELECTED)) {
      const win::HTREEITEM item = ItemAtRow(change->iItem);
      if (item && tree_->GetSelectedItem() != item)
        tree_->SelectItem(item);
    }
  }
  return PaneListControl::OnChildNotify(message, wparam, lparam, result);
}

win::LRESULT TreeListControl::WindowProc(win::UINT message,
                                         win::WPARAM wparam,
                                         win::LPARAM lparam) {
  if (message == win::WM_NOTIFYFORMAT && tree_ &&
      reinterpret_cast<win::HWND>(wparam) == tree_->m_hWnd)
    return 1;  // NFR_ANSI
  if (message != win::WM_VSCROLL || !tree_)
    return PaneListControl::WindowProc(message, wparam, lparam);
  // The style is off only while the base class handles the scroll, so that the tree can move
  // during it.
  tree_->ModifyStyle(kNoScroll, 0);
  const win::LRESULT result = PaneListControl::WindowProc(message, wparam, lparam);
  tree_->ModifyStyle(0, kNoScroll);
  return result;
}
