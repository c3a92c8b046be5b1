/*
 * Implements a tree control that loads, expands, collapses and refreshes branches through messages
 * to its own window. A request records an operation and an item, and RunPendingOperation, reached
 * by a sent or posted message, works through the branch recursively under a BusyGuard. While an
 * operation is pending, the window procedure drops key and mouse button presses. Expanded branches
 * are remembered as a sorted list of paths and the selection as one path, because item handles do
 * not survive a refill; RestoreSelection looks them up again afterwards. Derived classes supply
 * the children and say whether they are loaded.
 */
#include "controls/window/talvora_tree_control.h"

#include <algorithm>

#include "controls/window/busy_state.h"
#include "controls/window/control_messages.h"
#include "controls/window/empty_text.h"
#include "controls/window/tree_item.h"
#include "platform/res/afx_resource.h"
#include "platform/res/image.h"
#include "platform/res/resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/image_list.h"
#include "platform/ui/input.h"
#include "shared/errors/string_utility.h"

namespace {

// The sort callback is a plain function; SortChildren passes the tree itself in the third
// argument.
int CompareThroughTree(win::LPARAM a, win::LPARAM b, win::LPARAM tree) {
  return reinterpret_cast<TalvoraTreeControl*>(tree)->CompareItems(a, b);
}

// Double clicks are listed too, because the second press of a quick pair arrives as a double-click
// message instead of a button-down one.
bool IsButtonPress(win::UINT message) {
  switch (message) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

}  // namespace

TalvoraTreeControl::TalvoraTreeControl(win::DWORD style_flags, win::UINT empty_text_id)
    : style_flags_(style_flags) {
  if (empty_text_id)
    empty_text_ = win::LoadStringText(mfc::AfxGetResourceHandle(), empty_text_id).value_or("");
}

TalvoraTreeControl::~TalvoraTreeControl() {
  // The items' data objects go while this object can still delete them.
  DestroyWindow();
  // The image list goes after the window that uses it, and only if CreateImageList made it; a list
  // given by the caller is left alone.
  if (owns_image_list_)
    delete image_list_;
}

bool TalvoraTreeControl::Initialize(mfc::CImageList* image_list) {
  SetImageList(image_list);
  // A path set through SetSavedSelection before this call wins; otherwise the current selection,
  // if there is one, is saved.
  if (saved_selection_path_.empty() && (style_flags_ & talvora_style::kRemembersExpansion))
    SaveSelection();
  // A self-filling tree must load its top level before anything can be found again, so its restore
  // is left to the end of that operation. Other trees already have their items and restore
  // straight away.
  if (style_flags_ & talvora_style::kFillsItself)
    RequestExpand(win::TVI_ROOT, SendsRequestsSynchronously());
  else if (!saved_selection_path_.empty() || (style_flags_ & talvora_style::kRemembersExpansion))
    RequestRestoreSelection(SendsRequestsSynchronously());
  initialized_ = true;
  return true;
}

// A given list replaces the current one, which is deleted if owned. Null keeps the current list,
// or creates one if there is none and the icon flag is set.
void TalvoraTreeControl::SetImageList(mfc::CImageList* image_list) {
  if (image_list) {
    if (owns_image_list_)
      delete image_list_;
    image_list_ = image_list;
    owns_image_list_ = false;
  } else if (!image_list_ && (style_flags_ & talvora_style::kIcons)) {
    image_list_ = CreateImageList();
    owns_image_list_ = image_list_ != nullptr;
  }
  if (!image_list_)
    return;
  CTreeCtrl::SetImageList(image_list_, win::TVSIL_NORMAL);
  // Rows are made taller but not shorter: icons 16 high need rows of at least 18, so a height of
  // 17 becomes 18 and a height of 20 stays.
  int width = 0, height = 0;
  if (image_list_->GetImageCount() > 0 &&
      win::ImageList_GetIconSize(image_list_->GetSafeHandle(), &width, &height) &&
      GetItemHeight() < height + 2)
    SetItemHeight(height + 2);
}

// Goes by the item's children flag, not by its actual children, so a branch that has not been
// filled yet is not taken for a leaf.
bool TalvoraTreeControl::IsLeaf(win::HTREEITEM item) {
  return GetChildrenFlag(item) == 0;
}

// The answer here is always true, so RunPendingOperation calls FillChildren only in a derived
// class that overrides this and can answer false.
bool TalvoraTreeControl::AreChildrenLoaded(win::HTREEITEM) {
  return true;
}

void TalvoraTreeControl::SetChildrenLoaded(win::HTREEITEM, bool) {}

bool TalvoraTreeControl::DeleteAllItems() {
  return CTreeCtrl::DeleteAllItems();
}

// For a null item the parent is sent a selection-changed notification with empty old and new
// items, and the result is false. That lets the parent react when nothing is left to select.
bool TalvoraTreeControl::SelectItem(win::HTREEITEM item, win::DWORD flags) {
  if (!item) {
    win::NMTREEVIEW info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<win::UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = win::TVN_SELCHANGEDA;
    if (mfc::CWnd* parent = GetParent())
      parent->SendMessage(win::WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<win::LPARAM>(&info));
    return false;
  }
  bool result = true;
  // The result is that of the last step carried out; with neither flag set nothing happens and the
  // result is true.
  if (flags & talvora_select::kScrollToTop)
    result = SelectSetFirstVisible(item);
  if (flags & talvora_select::kMakeSelected)
    result = CTreeCtrl::SelectItem(item);
  return result;
}

void TalvoraTreeControl::ExpandAll(win::HTREEITEM item) {
  RequestExpandAll(item, false);
}

// A leaf has no children to reload, so the refresh moves up to its parent, or to the root for a
// top-level leaf. The loaded mark is cleared so that the children are fetched again, and the
// selection is saved as a path before its item can be deleted.
void TalvoraTreeControl::Refresh(win::HTREEITEM item) {
  if (item != win::TVI_ROOT && IsLeaf(item)) {
    if (win::HTREEITEM parent = GetParentItem(item)) {
      Refresh(parent);
      return;
    }
    SetChildrenLoaded(win::TVI_ROOT, false);
    SaveSelection();
    item = win::TVI_ROOT;
  } else {
    SetChildrenLoaded(item, false);
    SaveSelection();
  }
  RequestRefresh(item, false);
}

bool TalvoraTreeControl::DeleteItem(win::HTREEITEM item) {
  return CTreeCtrl::DeleteItem(item);
}

bool TalvoraTreeControl::DeleteSelectedItem(bool prune_empty_parents) {
  win::HTREEITEM item = GetSelectedItem();
  if (!item)
    return false;
  // Climbs while the item is its parent's only child. If A holds only B and B only C, deleting C
  // removes A; if A has a second child, the climb stops at B.
  if (prune_empty_parents) {
    for (win::HTREEITEM parent = GetParentItem(item); parent && GetChildCount(parent) == 1;
         parent = GetParentItem(item))
      item = parent;
  }
  // The successor is looked up before the deletion, while the item's handle is still valid: next
  // sibling, then previous sibling, then parent. If none exists, SelectItem gets null and tells
  // the parent that the selection is empty.
  win::HTREEITEM next = GetNextSiblingItem(item);
  if (!next)
    next = GetPrevSiblingItem(item);
  if (!next)
    next = GetParentItem(item);
  DeleteItem(item);
  SelectItem(next, talvora_select::kScrollToTop | talvora_select::kMakeSelected);
  return true;
}

void TalvoraTreeControl::SortChildren(win::HTREEITEM item, bool recurse) {
  // For the root, the top-level items keep their order and the children of each are sorted.
  if (item == win::TVI_ROOT) {
    for (win::HTREEITEM child = GetChildItem(win::TVI_ROOT); child;
         child = GetNextSiblingItem(child))
      SortChildren(child, recurse);
    return;
  }
  win::TVSORTCB sort{item, CompareThroughTree, reinterpret_cast<win::LPARAM>(this)};
  SortChildrenCB(&sort);
  if (recurse) {
    for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
      SortChildren(child, true);
  }
}

void TalvoraTreeControl::RefreshIfExpanded(win::HTREEITEM item) {
  if (!IsExpanded(item))
    return;
  // The path must be saved before the request, because the refresh can delete the selected item.
  SaveSelection();
  RequestRefresh(item, false);
}

std::string TalvoraTreeControl::GetSeparator() const {
  return "\\";
}

// The empty path stands for the root, matching GetItemPath, which returns an empty string for it.
win::HTREEITEM TalvoraTreeControl::FindItem(const std::string& path) {
  return path.empty() ? win::TVI_ROOT : FindItemByPath(path, win::TVI_ROOT);
}

std::string TalvoraTreeControl::GetItemText(win::HTREEITEM item) {
  return item == win::TVI_ROOT ? std::string() : CTreeCtrl::GetItemText(item);
}

// Walks from the item up to the root and puts each name in front: c, then b\c, then a\b\c.
std::string TalvoraTreeControl::GetItemPath(win::HTREEITEM item) {
  std::string path;
  for (win::HTREEITEM at = item; at && at != win::TVI_ROOT; at = GetParentItem(at))
    path = path.empty() ? GetItemText(at) : GetItemText(at) + GetSeparator() + path;
  return path;
}

// A leading double separator belongs to the first component: \\server\share gives \\server, while
// a\b gives a. The search for the end therefore starts behind the double separator.
std::string TalvoraTreeControl::GetFirstComponent(const std::string& path) const {
  std::string separator = GetSeparator();
  std::string twice = separator + separator;
  if (path.compare(0, twice.size(), twice) == 0) {
    std::size_t end = path.find(separator, twice.size());
    return end == std::string::npos ? path : path.substr(0, end);
  }
  return path.substr(0, path.find(separator));
}

// Resolves one component per call: a\b\c finds a below the start item, then looks for b\c below a.
// A missing component gives null, not the nearest ancestor found. A trailing separator leaves an
// empty rest and is ignored.
win::HTREEITEM TalvoraTreeControl::FindItemByPath(const std::string& path, win::HTREEITEM start) {
  std::string separator = GetSeparator();
  std::string first = GetFirstComponent(path);
  std::string rest;
  if (path.find(separator, first.size()) != std::string::npos)
    rest = path.substr(std::min(path.size(), first.size() + separator.size()));
  win::HTREEITEM child = FindChild(start, first);
  if (child && !rest.empty())
    return FindItemByPath(rest, child);
  return child;
}

// Ignores case and returns the first match among siblings. It looks only at children present in
// the control and does not load a branch, so a path into an unloaded branch is not found.
win::HTREEITEM TalvoraTreeControl::FindChild(win::HTREEITEM parent, const std::string& name) {
  std::string wanted = StringUtility::ToLower(name);
  for (win::HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
    if (StringUtility::ToLower(GetItemText(child)) == wanted)
      return child;
  }
  return nullptr;
}

int TalvoraTreeControl::CompareItems(win::LPARAM, win::LPARAM) {
  return 0;
}

// With this answer RunPendingOperation marks the item as childless and does not expand it, so a
// class whose branches are to open through requests must override it.
bool TalvoraTreeControl::HasChildItems(win::HTREEITEM) {
  return false;
}

void TalvoraTreeControl::OnItemCollapsing(win::HTREEITEM item) {
  if (style_flags_ & talvora_style::kRemembersExpansion)
    RememberExpansion(item, false);
  if (style_flags_ & talvora_style::kFillsItself) {
    // The children are deleted through a posted message, not here, because the control is still in
    // the middle of collapsing the item.
    SetPendingOperation(kCollapse, item);
    PostMessage(talvora_message::kRunPendingOperation);
  }
}

void TalvoraTreeControl::SelectWithSavedFlags(win::HTREEITEM item) {
  SelectItem(item, saved_select_flags_);
}

bool TalvoraTreeControl::FillChildren(win::HTREEITEM) {
  return false;
}

// A fill is requested if the children are not loaded, or if the flag promises children but the
// control holds none, as after a collapse that deleted them.
void TalvoraTreeControl::OnItemExpanding(win::HTREEITEM item) {
  if (style_flags_ & talvora_style::kRemembersExpansion)
    RememberExpansion(item, true);
  if ((style_flags_ & talvora_style::kFillsItself) &&
      (!AreChildrenLoaded(item) || (GetChildrenFlag(item) != 0 && !GetChildItem(item))))
    RequestExpand(item, false);
}

// The binary search relies on the order kept by RememberExpansion. Paths must match exactly,
// including case.
bool TalvoraTreeControl::IsExpandedPath(win::HTREEITEM item) {
  return item == win::TVI_ROOT ||
         std::binary_search(expanded_paths_.begin(), expanded_paths_.end(), GetItemPath(item));
}

bool TalvoraTreeControl::SendsRequestsSynchronously() {
  return false;
}

// Asks for the first child again each time, because a deleted item can no longer name its sibling.
// An override that returns false keeps RunPendingOperation from filling the branch.
bool TalvoraTreeControl::DeleteChildren(win::HTREEITEM item) {
  while (win::HTREEITEM child = GetChildItem(item))
    DeleteItem(child);
  return true;
}

// Opens the remembered branches and those leading to the saved selection. It does not descend
// below an item that is neither, so a closed branch stays closed together with its contents.
void TalvoraTreeControl::RestoreExpansion(win::HTREEITEM item) {
  if (item != win::TVI_ROOT && !IsExpandedPath(item) && !IsOnSavedPath(item))
    return;
  ExpandItem(item);
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
    RestoreExpansion(child);
}

void TalvoraTreeControl::SetPendingOperation(int operation, win::HTREEITEM item) {
  pending_operation_ = operation;
  pending_item_ = item;
}

// Inserts at the lower bound, which keeps the vector sorted and free of duplicates. Collapsing a
// removes only its own path; a\b stays remembered, so b opens again when a is expanded later.
void TalvoraTreeControl::RememberExpansion(win::HTREEITEM item, bool expanded) {
  if (item == win::TVI_ROOT)
    return;
  std::string path = GetItemPath(item);
  auto at = std::lower_bound(expanded_paths_.begin(), expanded_paths_.end(), path);
  bool known = at != expanded_paths_.end() && *at == path;
  if (expanded && !known)
    expanded_paths_.insert(at, path);
  else if (!expanded && known)
    expanded_paths_.erase(at);
}

// Without a selection the path saved earlier is kept.
void TalvoraTreeControl::SaveSelection() {
  if (win::HTREEITEM selected = GetSelectedItem())
    SetSavedSelection(GetItemPath(selected), talvora_select::kMakeSelected);
}

void TalvoraTreeControl::PostOrSend(win::UINT message, bool synchronous) {
  if (synchronous)
    SendMessage(message);
  else
    PostMessage(message);
}

// There is a single pending slot: a second request made before the message is handled replaces the
// first. The message left over then finds no pending item and does nothing.
void TalvoraTreeControl::RequestExpand(win::HTREEITEM item, bool synchronous) {
  SetPendingOperation(kExpand, item);
  PostOrSend(talvora_message::kRunPendingOperation, synchronous);
}

void TalvoraTreeControl::RequestExpandAll(win::HTREEITEM item, bool synchronous) {
  SetPendingOperation(kExpandAll, item);
  PostOrSend(talvora_message::kRunPendingOperation, synchronous);
}

// Records no pending operation, because RestoreSelection gives up on the selection while one is
// set.
void TalvoraTreeControl::RequestRestoreSelection(bool synchronous) {
  PostOrSend(talvora_message::kRestoreSelection, synchronous);
}

void TalvoraTreeControl::RequestRefresh(win::HTREEITEM item, bool synchronous) {
  SetPendingOperation(kRefresh, item);
  PostOrSend(talvora_message::kRunPendingOperation, synchronous);
}

mfc::CImageList* TalvoraTreeControl::CreateImageList() {
  return nullptr;
}

int TalvoraTreeControl::GetChildCount(win::HTREEITEM item) {
  int count = 0;
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
    ++count;
  return count;
}

bool TalvoraTreeControl::IsEmpty() const {
  return GetCount() == 0;
}

// The root has no expanded state of its own and counts as open.
bool TalvoraTreeControl::IsExpanded(win::HTREEITEM item) {
  return item == win::TVI_ROOT || GetItemState(item, win::TVIS_EXPANDED) != 0;
}

// If the item cannot be read, the answer is 0, the same as for an item without children.
int TalvoraTreeControl::GetChildrenFlag(win::HTREEITEM item) {
  win::TVITEM get{};
  get.mask = win::TVIF_HANDLE | win::TVIF_CHILDREN;
  get.hItem = item;
  return GetItem(&get) ? get.cChildren : 0;
}

void TalvoraTreeControl::SetChildrenFlag(win::HTREEITEM item, int count) {
  win::TVITEM change{};
  change.mask = win::TVIF_HANDLE | win::TVIF_CHILDREN;
  change.hItem = item;
  change.cChildren = count;
  SetItem(&change);
}

// True for a proper ancestor of the saved selection, ignoring case. With a\b\c saved, a\b
// qualifies; with a\bcd saved it does not, as no separator follows the prefix. The saved item
// itself does not qualify either, so being selected does not make it expand.
bool TalvoraTreeControl::IsOnSavedPath(win::HTREEITEM item) {
  std::string path = GetItemPath(item);
  std::string separator = GetSeparator();
  const std::string& saved = saved_selection_path_;
  return saved.size() > path.size() + separator.size() &&
         StringUtility::ToUpper(saved.substr(path.size(), separator.size())) ==
             StringUtility::ToUpper(separator) &&
         StringUtility::ToUpper(saved.substr(0, path.size())) == StringUtility::ToUpper(path);
}

// The text waits until no item is pending, so a tree still loading its first level does not show
// it.
bool TalvoraTreeControl::ShowsEmptyText() const {
  return IsEmpty() && !empty_text_.empty() && !pending_item_;
}

void TalvoraTreeControl::SetEmptyText(const std::string& text) {
  empty_text_ = text;
  empty_text_rect_ = win::RECT{};
}

void TalvoraTreeControl::SetSavedSelection(const std::string& path, win::DWORD flags) {
  saved_selection_path_ = path;
  saved_select_flags_ = flags;
}

void TalvoraTreeControl::ExpandItem(win::HTREEITEM item) {
  if (IsExpanded(item))
    return;
  // Without 0x40 the platform raises its expanding notification again.
  SetItemState(item, 0, win::TVIS_EXPANDEDONCE);
  Expand(item, win::TVE_EXPAND);
}

// Each level of RunPendingOperation has its own guard; the counter makes just the outermost one
// enter and leave the busy state.
TalvoraTreeControl::BusyGuard::BusyGuard(TalvoraTreeControl* tree) : tree_(tree) {
  if (tree_->busy_depth_.Increment() != 1)
    return;
  EnterBusyState(tree_);
}

TalvoraTreeControl::BusyGuard::~BusyGuard() {
  if (tree_->busy_depth_.Decrement() != 0)
    return;
  LeaveBusyState(tree_);
  // The restore is posted, not sent, so that it runs after the pending operation has been cleared
  // below. Sent from here, it would find the operation still set and return before selecting
  // anything.
  int operation = tree_->pending_operation_;
  if ((operation == kExpand || operation == kExpandAll || operation == kRefresh) &&
      (tree_->style_flags_ & talvora_style::kRemembersExpansion))
    tree_->PostMessage(talvora_message::kRestoreSelection);
  tree_->pending_operation_ = kNone;
  tree_->pending_item_ = nullptr;
}

void TalvoraTreeControl::RunPendingOperation() {
  // Copied to locals, because the recursive calls below overwrite both members with a child's
  // values.
  win::HTREEITEM item = pending_item_;
  int operation = pending_operation_;
  // A message whose request was already carried out ends here.
  if (!item) {
    pending_operation_ = kNone;
    return;
  }
  BusyGuard busy(this);
  bool ok = true;
  if (style_flags_ & talvora_style::kFillsItself) {
    // Existing children go before any fill, so that a refill does not add them a second time. For
    // a collapse this deletion is the whole job.
    ok = DeleteChildren(item);
    if (ok && operation != kCollapse && !AreChildrenLoaded(item))
      ok = FillChildren(item);
  }
  if (operation == kCollapse)
    return;
  // A branch that could not be filled or has no children gets a children flag of 0, which removes
  // its expand button. The root has no such flag to set.
  if (!ok || !HasChildItems(item)) {
    if (item != win::TVI_ROOT)
      SetChildrenFlag(item, 0);
    return;
  }
  ExpandItem(item);
  // Recorded here because OnItemExpanding, which normally does it, is not called while an item is
  // pending.
  if (operation == kExpandAll && (style_flags_ & talvora_style::kRemembersExpansion))
    RememberExpansion(item, true);
  // Goes down one level by operation: expand all takes each child, a refresh takes the children
  // still expanded, and a plain expand takes those whose path is remembered as expanded.
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    if (operation == kExpandAll) {
      SetPendingOperation(kExpandAll, child);
      RunPendingOperation();
    } else if (operation == kRefresh && IsExpanded(child)) {
      // Without clearing the mark, a child that counts as loaded would lose its children and not
      // get them back.
      SetChildrenLoaded(child, false);
      SetPendingOperation(kRefresh, child);
      RunPendingOperation();
    } else if (operation == kExpand && (style_flags_ & talvora_style::kRemembersExpansion) &&
               IsExpandedPath(child)) {
      SetPendingOperation(kExpand, child);
      RunPendingOperation();
    }
  }
}

void TalvoraTreeControl::RestoreSelection() {
  if (style_flags_ & talvora_style::kRemembersExpansion)
    RestoreExpansion(win::TVI_ROOT);
  // Expanding a branch above may have requested a fill. The selection then waits: when that
  // operation ends, its guard posts this message again, so the tree opens level by level until
  // nothing more has to be loaded.
  if (pending_operation_ != kNone)
    return;
  // An item already chosen takes precedence over the saved path. If the path is no longer in the
  // tree, nothing is selected from it.
  if (item_to_select_) {
    SelectWithSavedFlags(item_to_select_);
  } else if (!saved_selection_path_.empty()) {
    item_to_select_ = FindItem(saved_selection_path_);
    if (item_to_select_)
      SelectWithSavedFlags(item_to_select_);
  }
  // The saved selection is used once and dropped even if it was not found; otherwise a later
  // restore would move the user's selection back.
  saved_selection_path_.clear();
  saved_select_flags_ = talvora_select::kMakeSelected;
  item_to_select_ = nullptr;
  // If nothing is selected by now, the first visible item is taken.
  if (!GetSelectedItem()) {
    if (win::HTREEITEM first = GetFirstVisibleItem())
      CTreeCtrl::SelectItem(first);
  }
}

// Delete also removes parents left without children. Without a selection, the multiply key
// requests a null item, which RunPendingOperation ignores, and F5 refreshes from the root.
void TalvoraTreeControl::OnKeyDown(int key) {
  switch (key) {
    case win::VK_DELETE:
      if (style_flags_ & talvora_style::kDeleteKey)
        DeleteSelectedItem(true);
      break;
    case win::VK_MULTIPLY:
      ExpandAll(GetSelectedItem());
      break;
    case win::VK_F5:
      if (style_flags_ & talvora_style::kFillsItself) {
        win::HTREEITEM selected = GetSelectedItem();
        Refresh(selected ? selected : win::TVI_ROOT);
      }
      break;
    default:
      Default(win::WM_KEYDOWN, static_cast<win::WPARAM>(key), 0);
  }
}

// The background is erased first and the text drawn over it; drawing the text also updates the
// rectangle that OnFocusChange later invalidates.
bool TalvoraTreeControl::OnEraseBackground(win::HDC dc) {
  if (!Default(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0))
    return false;
  if (ShowsEmptyText()) {
    bool underline =
        (style_flags_ & talvora_style::kUnderlineEmptyText) && win::GetFocus() == m_hWnd;
    DrawEmptyText(mfc::CDC::FromHandle(dc), empty_text_, &empty_text_rect_,
                  GetScrollPos(win::SB_HORZ), 0, underline);
  }
  return true;
}

void TalvoraTreeControl::OnFocusChange() {
  if (!(style_flags_ & talvora_style::kUnderlineEmptyText) || !ShowsEmptyText())
    return;
  InvalidateEmptyText(this, empty_text_rect_);
}

// The control reports each removed item here, also while the destructor destroys the window. With
// the ownership flag, each item needs its own heap object, as it is deleted along with the item.
void TalvoraTreeControl::OnItemDeleted(win::LPARAM data) {
  if (style_flags_ & talvora_style::kOwnsItemData)
    delete reinterpret_cast<TreeItem*>(data);
  // Removing the last item may bring up the empty text, which is drawn as part of erasing the
  // background.
  if (IsEmpty())
    Invalidate();
  if (mfc::CWnd* parent = GetParent())
    parent->SendMessage(talvora_message::kItemDeleted, static_cast<win::WPARAM>(GetDlgCtrlID()), 0);
}

win::LRESULT TalvoraTreeControl::WindowProc(win::UINT message,
                                            win::WPARAM wparam,
                                            win::LPARAM lparam) {
  // Applies from the moment a request is recorded, not just while it runs. A key such as Delete
  // could otherwise remove the item whose handle is waiting in the pending slot.
  if (pending_operation_ != kNone) {
    if (message == win::WM_KEYDOWN || IsButtonPress(message))
      return 0;
    if (message == win::WM_SETCURSOR) {
      win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
      return win::TRUE;
    }
    // Captures the mouse again once the focus has arrived, so that button presses keep coming to
    // this window, where they are dropped.
    if (message == win::WM_SETFOCUS) {
      win::LRESULT result = Dispatch(message, wparam, lparam);
      SetCapture();
      return result;
    }
  }
  return Dispatch(message, wparam, lparam);
}

win::LRESULT TalvoraTreeControl::Dispatch(win::UINT message,
                                          win::WPARAM wparam,
                                          win::LPARAM lparam) {
  switch (message) {
    case talvora_message::kRunPendingOperation:
      RunPendingOperation();
      return 0;
    case talvora_message::kRestoreSelection:
      RestoreSelection();
      return 0;
    case win::WM_KEYDOWN:
      OnKeyDown(static_cast<int>(wparam));
      return 0;
    case win::WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<win::HDC>(wparam)) ? 1 : 0;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      OnFocusChange();
      return Default(message, wparam, lparam);
    default:
      return CTreeCtrl::WindowProc(message, wparam, lparam);
  }
}

bool TalvoraTreeControl::OnChildNotify(win::UINT message,
                                       win::WPARAM wparam,
                                       win::LPARAM lparam,
                                       win::LRESULT* result) {
  const auto* info = reinterpret_cast<const win::NMTREEVIEW*>(lparam);
  if (message != win::WM_NOTIFY)
    return CTreeCtrl::OnChildNotify(message, wparam, lparam, result);
  switch (info->hdr.code) {
    case win::TVN_ITEMEXPANDINGA:
      // Collapsing is handled at any time, but expanding only while no item is pending: ExpandItem
      // raises the same notification during a running operation, and a new request from it would
      // overwrite the pending slot.
      if (info->action & win::TVE_COLLAPSE)
        OnItemCollapsing(info->itemNew.hItem);
      else if (!pending_item_)
        OnItemExpanding(info->itemNew.hItem);
      *result = 0;
      return true;
    case win::TVN_DELETEITEMA:
      // For a deletion the control puts the item's data into the old-item part of the structure.
      OnItemDeleted(info->itemOld.lParam);
      *result = 0;
      return true;
    default:
      return CTreeCtrl::OnChildNotify(message, wparam, lparam, result);
  }
}
