/*
 * Keeps three things in step for each tree item: the check state in its CheckedTreeItem, the state
 * image the window shows, and the states of its relatives. SetItemCheck writes the first two; bulk
 * changes go down through SetChildrenCheck, and UpdateStateFromChildren carries the result up to
 * the top. User input enters at Dispatch, reaches ToggleCheck through ToggleAt or the space bar,
 * and ends in SetWithDescendants, which goes down before it goes up. The upward pass compares
 * direct children only, so deeper levels must be right before it runs.
 */
#include "controls/window/checked_tree_control.h"

#include "controls/window/checked_tree_item.h"
#include "controls/window/control_messages.h"
#include "platform/mfc/exception.h"
#include "platform/ui/input.h"

CheckedTreeControl::CheckedTreeControl(win::DWORD style_flags, win::UINT empty_text_id)
    : TalvoraTreeControl(style_flags | talvora_style::kOwnsItemData, empty_text_id) {
  // The items' data are its own from the first item on, before Initialize too.
  if (!state_images_.Create())
    mfc::AfxThrowResourceException();
}

bool CheckedTreeControl::Initialize(mfc::CImageList* image_list) {
  SetStyleFlags(GetStyleFlags() | talvora_style::kOwnsItemData);
  if (!TalvoraTreeControl::Initialize(image_list))
    return false;
  // The tree window refers to the list without owning it, so the list is a member of the control.
  if (GetStyleFlags() & talvora_style::kCheckBoxes)
    CTreeCtrl::SetImageList(&state_images_, win::TVSIL_STATE);
  return true;
}

CheckedTreeItem* CheckedTreeControl::GetData(win::HTREEITEM item) {
  if (!item || item == win::TVI_ROOT)
    return nullptr;
  // An item's data must be null or a TreeItem; another TreeItem class gives null here and so
  // counts as having no box.
  return dynamic_cast<CheckedTreeItem*>(reinterpret_cast<TreeItem*>(GetItemData(item)));
}

win::HTREEITEM CheckedTreeControl::InsertItem(CheckedTreeItem* item,
                                              win::HTREEITEM insert_after,
                                              win::HTREEITEM parent) {
  TreeInsertItem insert(*item, parent, insert_after);
  win::HTREEITEM handle = CTreeCtrl::InsertItem(&insert.Insert());
  if (!handle)
    return nullptr;
  // ToggleCheck and SetWithDescendants find the item in the tree through this handle.
  item->SetHandle(handle);
  if (parent && parent != win::TVI_ROOT)
    UpdateStateFromChildren(parent);
  return handle;
}

void CheckedTreeControl::SetItemCheck(win::HTREEITEM item, int state, bool with_children) {
  CheckedTreeItem* data = GetData(item);
  // An item without a box keeps that state whatever is asked, but its children are still reached.
  // Disabled items do change their state.
  if (data && data->GetCheckState() != check_state::kNoBox) {
    data->SetCheckState(state);
    SetItemState(item, data->Item().state, win::TVIS_STATEIMAGEMASK);
  }
  if (with_children)
    SetChildrenCheck(item, state);
}

int CheckedTreeControl::GetItemCheck(win::HTREEITEM item) {
  CheckedTreeItem* data = GetData(item);
  return data ? data->GetCheckState() : check_state::kNoBox;
}

void CheckedTreeControl::SetChildrenCheck(win::HTREEITEM item, int state) {
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    SetItemCheck(child, state, false);
    SetChildrenCheck(child, state);
  }
}

void CheckedTreeControl::SetAncestorsCheck(win::HTREEITEM item, int state) {
  for (win::HTREEITEM up = GetParentItem(item); up; up = GetParentItem(up))
    SetItemCheck(up, state, false);
}

// Looks for the first child with a box and compares later siblings with it; children without a box
// are passed over. With states checked, no box, unchecked, the third differs from the first, so
// the item and its ancestors that have boxes become partial and the climb ends.
void CheckedTreeControl::UpdateStateFromChildren(win::HTREEITEM item) {
  win::HTREEITEM child = GetChildItem(item);
  if (!child)
    return;
  win::HTREEITEM first = child;
  int held = GetItemCheck(child);
  while (held == check_state::kNoBox && (child = GetNextSiblingItem(child)))
    held = GetItemCheck(child);
  for (child = child ? GetNextSiblingItem(child) : nullptr; child;
       child = GetNextSiblingItem(child)) {
    int state = GetItemCheck(child);
    if (state != held && state != check_state::kNoBox) {
      SetAncestorsCheck(first, check_state::kPartial);
      return;
    }
  }
  // Here the boxed children agree, or there are none. All unchecked or all partial is copied to
  // the item, but all checked only raises an unchecked item to partial; a partial or checked one
  // stays as it is.
  if (held == check_state::kUnchecked || held == check_state::kPartial)
    SetItemCheck(item, held, false);
  else if (held == check_state::kChecked && GetItemCheck(item) == check_state::kUnchecked)
    SetItemCheck(item, check_state::kPartial, false);
  if (win::HTREEITEM parent = GetParentItem(item))
    UpdateStateFromChildren(parent);
}

void CheckedTreeControl::RecomputeTopLevel() {
  if (GetStyleFlags() & talvora_style::kLeavesWithoutBoxes)
    SetLeavesCheck(win::TVI_ROOT, check_state::kNoBox);
  for (win::HTREEITEM item = GetChildItem(win::TVI_ROOT); item; item = GetNextSiblingItem(item)) {
    if (GetChildItem(item))
      UpdateStateFromChildren(item);
  }
}

void CheckedTreeControl::CheckAll(bool check) {
  int state = check ? check_state::kChecked : check_state::kUnchecked;
  for (win::HTREEITEM item = GetChildItem(win::TVI_ROOT); item; item = GetNextSiblingItem(item))
    SetItemCheck(item, state, true);
}

void CheckedTreeControl::SetLeavesCheck(win::HTREEITEM item, int state) {
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    // A childless item counts as a leaf only when its children flag is 0 as well; with any other
    // flag it is left alone.
    if (GetChildItem(child))
      SetLeavesCheck(child, state);
    else if (GetChildrenFlag(child) == 0)
      SetItemCheck(child, state, false);
  }
}

void CheckedTreeControl::ToggleCheck(CheckedTreeItem* data) {
  if (!data || !data->IsEnabled())
    return;
  switch (data->GetCheckState()) {
    case check_state::kChecked:
      ToggleFromChecked(data);
      break;
    case check_state::kUnchecked:
      ToggleFromUnchecked(data);
      break;
    case check_state::kPartial:
      ToggleFromPartial(data);
      break;
    default:
      break;
  }
  // Posted, so the parent handles it after the states have been updated. It goes out for an item
  // without a box too, though nothing changed.
  if (mfc::CWnd* parent = GetParent())
    parent->PostMessage(talvora_message::kCheckToggled, 0,
                        reinterpret_cast<win::LPARAM>(data->Item().hItem));
  UpdateWindow();
}

void CheckedTreeControl::SetWithDescendants(CheckedTreeItem* data, int state) {
  win::HTREEITEM item = data->Item().hItem;
  SetItemCheck(item, state, true);
  if (win::HTREEITEM parent = GetParentItem(item))
    UpdateStateFromChildren(parent);
}

void CheckedTreeControl::ToggleFromChecked(CheckedTreeItem* data) {
  SetWithDescendants(data, check_state::kUnchecked);
}

void CheckedTreeControl::ToggleFromUnchecked(CheckedTreeItem* data) {
  SetWithDescendants(data, check_state::kChecked);
}

void CheckedTreeControl::ToggleFromPartial(CheckedTreeItem* data) {
  SetWithDescendants(data, check_state::kChecked);
}

bool CheckedTreeControl::DeleteItem(win::HTREEITEM item) {
  // Read while the item still exists; its handle is no use after the deletion.
  win::HTREEITEM parent = GetParentItem(item);
  SetItemCheck(item, check_state::kUnchecked, true);
  if (!TalvoraTreeControl::DeleteItem(item))
    return false;
  // The former parent, not the first top-level item, is what the deletion changed.
  while (parent && !GetChildItem(parent))
    parent = GetParentItem(parent);
  // A parent left without children keeps its own state; the nearest ancestor that still has some
  // is recomputed.
  if (parent)
    UpdateStateFromChildren(parent);
  return true;
}

void CheckedTreeControl::SelectWithSavedFlags(win::HTREEITEM item) {
  // Taken before the base call so the test below sees the flags as they were on entry.
  win::DWORD flags = GetSavedSelectFlags();
  TalvoraTreeControl::SelectWithSavedFlags(item);
  if (!(flags & (talvora_select::kCheck | talvora_select::kUncheck)))
    return;
  SetItemCheck(item,
               (flags & talvora_select::kCheck) ? check_state::kChecked : check_state::kUnchecked,
               true);
  // The top level alone does not see a change deeper down.
  if (win::HTREEITEM parent = GetParentItem(item))
    UpdateStateFromChildren(parent);
  RecomputeTopLevel();
}

bool CheckedTreeControl::ToggleAt(win::LPARAM point) {
  win::UINT flags = 0;
  win::HTREEITEM item =
      HitTest(win::POINT{win::GET_X_LPARAM(point), win::GET_Y_LPARAM(point)}, &flags);
  if (!item || !(flags & win::TVHT_ONITEMSTATEICON))
    return false;
  // A disabled item is not toggled, but the click still counts as handled.
  ToggleCheck(GetData(item));
  return true;
}

win::LRESULT CheckedTreeControl::Dispatch(win::UINT message,
                                          win::WPARAM wparam,
                                          win::LPARAM lparam) {
  switch (message) {
    case win::WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click, so both messages toggle.
    case win::WM_LBUTTONDBLCLK:
      if (ToggleAt(lparam))
        return 0;
      break;
    case win::WM_CHAR:
      if (wparam == static_cast<win::WPARAM>(' ')) {
        CheckedTreeItem* data = GetData(GetSelectedItem());
        if (data && data->IsEnabled())
          ToggleCheck(data);
        // The space is used up here even when no enabled item is selected.
        return 0;
      }
      break;
    case win::WM_NCMOUSEMOVE: {
      win::LRESULT result = TalvoraTreeControl::Dispatch(message, wparam, lparam);
      // Moving over the vertical scroll bar arms one full repaint, done at the next scroll
      // message.
      if (wparam == win::HTVSCROLL)
        scroll_repaint_pending_ = true;
      return result;
    }
    case win::WM_VSCROLL:
      if (mfc::CWnd* tips = GetToolTips())
        tips->SendMessage(0x41C);
      SetScrollPos(win::SB_VERT, GetScrollPos(win::SB_VERT), true);
      if (scroll_repaint_pending_) {
        Invalidate();
        scroll_repaint_pending_ = false;
      }
      break;
    case talvora_message::kRecomputeChecks:
      RecomputeTopLevel();
      return 0;
    default:
      break;
  }
  return TalvoraTreeControl::Dispatch(message, wparam, lparam);
}
