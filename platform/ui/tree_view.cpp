// "SysTreeView32": items in a tree, drawn by the layer itself so that its geometry is fixed: rows
// of the item height (16 pixels, or the normal images' height when higher), 19 pixels of indent
// per level (one more with TVS_LINESATROOT), then the state image, the image and the label (the
// text's width plus 2 pixels each side).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/fonts.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"

namespace ui {
namespace {

// Keeps the items of one tree window and answers the messages sent to it. Handle turns a message
// into a call on the node tree, looking handles up in a map so that an unknown one gives null.
// Changes to items, selection or scrolling end in Changed, which limits the top row, stores the
// scroll positions and repaints. Painting, hit testing and scrolling share Rows, the displayed
// items in order, and Layout, the rectangles of one item. Notifications let the parent refuse a
// selection or an expansion, and its handler may delete items, so handles are checked again
// afterwards.
constexpr int kDefaultItemHeight = 16;
constexpr int kDefaultIndent = 19;
constexpr int kTextMargin = 2;
constexpr int kKidsCompute = -2;  // TVIF_CHILDREN never given: the children decide

// A node owns its children, while parent is a plain back pointer. Each node has its own heap
// allocation, so its address stays the same when a sibling vector grows or is sorted; the handle
// map and the selection rely on that.
struct TreeNode {
  win::HTREEITEM handle = nullptr;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;
  // Left empty while text_callback is set; read the label through TextOf, which then asks the
  // parent window.
  std::string text;
  bool text_callback = false;
  int image = 0;
  int selected_image = 0;
  // Holds the TVIS_ bits, with the state image's index in bits 12 to 15. The selected bit is
  // changed by Select alone, because Apply masks it out.
  win::UINT state = 0;
  int kids = kKidsCompute;
  win::LPARAM param = 0;
  // Where the node was last found among its siblings.
  mutable std::size_t index_hint = 0;
};

// Rectangles in client coordinates, already shifted by both scroll positions. A part the item
// doesn't have stays all zero, so its left equals its right and no point falls inside it.
struct ItemLayout {
  win::RECT row;
  win::RECT button;
  win::RECT state_icon;
  win::RECT icon;
  win::RECT label;
};

// One instance serves one window. Handlers run inside SendNotify and may send messages back to the
// same tree, so a TreeNode pointer held across a notification can outlive its node; keep the
// handle and test it with Alive.
class TreeView : public NativeControl {
 public:
  explicit TreeView(win::HWND hwnd) : NativeControl(hwnd) { root_.handle = win::TVI_ROOT; }

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  void Paint(win::HDC dc) override;

 private:
  // Gives null for a null or deleted handle. TVI_ROOT gives the hidden root, which has no parent
  // and no row, so callers that need a real item must rule it out themselves.
  TreeNode* Node(win::HTREEITEM handle) {
    if (handle == win::TVI_ROOT)
      return &root_;
    auto found = nodes_.find(handle);
    return found == nodes_.end() ? nullptr : found->second;
  }
  // The root isn't in the map, so this is false for TVI_ROOT.
  bool Alive(win::HTREEITEM handle) const { return nodes_.count(handle) != 0; }

  // A count given through TVIF_CHILDREN outranks the real children: a nonzero value gives an empty
  // item a button, so the parent can fill it in when it is expanded, and 0 hides the button even
  // if children exist.
  static bool HasChildren(const TreeNode& node) {
    if (node.kids == kKidsCompute)
      return !node.children.empty();
    return node.kids != 0;
  }
  // True when each ancestor below the root is expanded, the same rule Rows follows. It says
  // nothing about scrolling: an item above or below the client area still counts as visible.
  static bool IsVisible(const TreeNode& node) {
    for (const TreeNode* up = node.parent; up && up->parent; up = up->parent) {
      if (!(up->state & win::TVIS_EXPANDED))
        return false;
    }
    return true;
  }
  // The root isn't counted, so a top-level item has depth 0 and its child depth 1.
  static int Depth(const TreeNode& node) {
    int depth = 0;
    for (const TreeNode* up = node.parent; up && up->parent; up = up->parent)
      ++depth;
    return depth;
  }
  // Must not be called with the root, whose parent is null. A step of 1 gives the next sibling and
  // -1 the previous one; past either end the result is null.
  static TreeNode* Sibling(const TreeNode& node, int step) {
    auto& siblings = node.parent->children;
    // Walking the siblings in order finds each one where the last was found.
    if (node.index_hint >= siblings.size() || siblings[node.index_hint].get() != &node) {
      auto at = std::find_if(siblings.begin(), siblings.end(),
                             [&](const auto& child) { return child.get() == &node; });
      node.index_hint = static_cast<std::size_t>(at - siblings.begin());
    }
    // Signed arithmetic is needed here: index 0 with step -1 has to become -1, where an unsigned
    // index would wrap to a huge value.
    auto index = static_cast<std::ptrdiff_t>(node.index_hint) + step;
    return index < 0 || index >= static_cast<std::ptrdiff_t>(siblings.size())
               ? nullptr
               : siblings[static_cast<std::size_t>(index)].get();
  }

  std::vector<TreeNode*> Rows();
  int RowOf(const TreeNode* node);
  // Counts whole rows only: 165 pixels at 16 per row give 10. The minimum of 1 keeps paging and
  // EnsureVisible working in a window lower than one row. The division relies on item_height_
  // staying above zero, which both places that set it ensure.
  int PageRows() const { return std::max(1, ClientHeight() / item_height_); }
  std::string TextOf(TreeNode& node);
  ItemLayout Layout(TreeNode& node, int row);
  void Changed();
  void ClampTop();

  win::HTREEITEM Insert(const win::TVINSERTSTRUCT& insert);
  void Apply(TreeNode& node, const win::TVITEM& item);
  bool Get(win::TVITEM& item);
  bool Delete(win::HTREEITEM handle);
  void DeleteNode(TreeNode& node);
  win::LRESULT Notify(win::UINT code, win::UINT action, TreeNode* old_node, TreeNode* new_node);
  bool Expand(TreeNode& node, win::WPARAM action, bool by_user);
  bool Select(TreeNode* node, win::UINT action);
  void EnsureVisible(TreeNode& node);
  void ScrollTo(TreeNode& node);
  win::HTREEITEM NextItem(win::WPARAM code, TreeNode* node);
  win::HTREEITEM HitTest(win::TVHITTESTINFO& info);
  void SortChildren(TreeNode& node, win::PFNTVCOMPARE compare, win::LPARAM data, bool recurse);
  void SetImageList(win::WPARAM kind, win::HIMAGELIST list);
  void OnKey(int key);
  void OnButton(win::UINT message, win::LPARAM lparam);
  void Scroll(int bar, win::WORD code, int thumb);
  void DrawButton(win::HDC dc, const win::RECT& area, bool expanded);

  // The parent of the top-level items. It is never displayed, and its missing parent is what ends
  // the upward walks in IsVisible and Depth.
  TreeNode root_;
  std::map<win::HTREEITEM, TreeNode*> nodes_;
  // Handles are running numbers rather than addresses, so the handle of a deleted item isn't given
  // to a later one. Starting at 1 leaves null free to mean no item.
  win::ULONG_PTR next_handle_ = 1;
  TreeNode* selected_ = nullptr;
  // An index into the result of Rows, not a pixel offset; scroll_x_ is in pixels.
  int top_ = 0;
  int scroll_x_ = 0;
  int item_height_ = kDefaultItemHeight;
  // Set while a height from TVM_SETITEMHEIGHT is in force, and stops a new normal image list from
  // replacing it.
  bool item_height_set_ = false;
  int indent_ = kDefaultIndent;
  win::HIMAGELIST normal_ = nullptr;
  win::HIMAGELIST state_images_ = nullptr;
};

// Walks the tree depth first with its own stack, entering expanded items only. Children are pushed
// in reverse so that the first is popped first: with A expanded over A1 and A2, followed by B, the
// result is A, A1, A2, B. An item's index here is the row number used by top_, Layout and HitTest.
std::vector<TreeNode*> TreeView::Rows() {
  std::vector<TreeNode*> rows;
  std::vector<TreeNode*> stack;
  for (auto it = root_.children.rbegin(); it != root_.children.rend(); ++it)
    stack.push_back(it->get());
  while (!stack.empty()) {
    TreeNode* node = stack.back();
    stack.pop_back();
    rows.push_back(node);
    if (node->state & win::TVIS_EXPANDED) {
      for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
        stack.push_back(it->get());
    }
  }
  return rows;
}

// Gives -1 for an item under a collapsed ancestor and for the root. The rows are rebuilt for each
// call, so a result is out of date after an item is inserted, deleted, expanded or collapsed.
int TreeView::RowOf(const TreeNode* node) {
  auto rows = Rows();
  auto at = std::find(rows.begin(), rows.end(), node);
  return at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
}

// For a callback item the parent is asked on each call, and nothing is cached. It may write into
// the buffer or point pszText at a string of its own, so the result is read through info rather
// than from buffer. Layout and Paint hold node references across this call, so a handler that
// answers it must leave the items in place.
std::string TreeView::TextOf(TreeNode& node) {
  if (!node.text_callback)
    return node.text;
  char buffer[260] = {};
  win::NMTVDISPINFO info{};
  info.item.mask = win::TVIF_TEXT;
  info.item.hItem = node.handle;
  info.item.lParam = node.param;
  info.item.pszText = buffer;
  info.item.cchTextMax = sizeof buffer;
  SendNotify(hwnd(), &info.hdr, win::TVN_GETDISPINFOA);
  // LPSTR_TEXTCALLBACK is a marker and not a readable string, so it must be excluded before the
  // pointer becomes a std::string.
  return info.item.pszText && info.item.pszText != win::LPSTR_TEXTCALLBACK ? info.item.pszText : "";
}

// Places the parts from left to right, moving x past each one present. With TVS_LINESATROOT, an
// indent of 19 and no scrolling, a top-level item has its button at 0 to 19 and, without images, a
// label starting at 19; a text 50 pixels wide ends it at 73. Row 5 with top_ at 3 and a height of
// 16 spans 32 to 48.
ItemLayout TreeView::Layout(TreeNode& node, int row) {
  ItemLayout layout{};
  int top = (row - top_) * item_height_;
  int bottom = top + item_height_;
  layout.row = win::RECT{0, top, ClientWidth(), bottom};
  int level = Depth(node) + (Style() & win::TVS_LINESATROOT ? 1 : 0);
  int x = level * indent_ - scroll_x_;
  // At level 0 there is no indent to hold a button, so the rectangle stays empty and Paint and
  // HitTest both ignore it.
  if (level > 0)
    layout.button = win::RECT{x - indent_, top, x, bottom};
  int width = 0, height = 0;
  // State image 0 means none: no room is reserved for it and the following parts move left.
  if (state_images_ && (node.state & win::TVIS_STATEIMAGEMASK) &&
      win::ImageList_GetIconSize(state_images_, &width, &height)) {
    layout.state_icon = win::RECT{x, top, x + width, bottom};
    x += width;
  }
  if (normal_ && win::ImageList_GetIconSize(normal_, &width, &height)) {
    layout.icon = win::RECT{x, top, x + width, bottom};
    x += width;
  }
  int text_width = TextWidth(StockLogFont(), TextOf(node));
  layout.label = win::RECT{x, top, x + text_width + 2 * kTextMargin, bottom};
  return layout;
}

// Call this after anything that alters the rows or the scroll position. The clamp comes first so
// that the stored position and the repaint use a valid top row. It walks the displayed rows each
// time, which is why DeleteNode leaves the call to its callers.
void TreeView::Changed() {
  ClampTop();
  if (WindowState* state = FindWindowState(hwnd())) {
    state->scroll_pos[win::SB_HORZ] = scroll_x_;
    state->scroll_pos[win::SB_VERT] = top_;
  }
  Repaint();
}

// The last page stays full: 30 rows with 10 to a page limit top_ to 0 through 20. The inner max
// keeps the upper bound from falling below 0 when the rows fit, as std::clamp needs ordered
// bounds.
void TreeView::ClampTop() {
  int rows = static_cast<int>(Rows().size());
  top_ = std::clamp(top_, 0, std::max(0, rows - PageRows()));
}

// Copies the fields named in item.mask and leaves the rest alone; Insert and TVM_SETITEM share it.
// It doesn't repaint, so the caller goes on to Changed.
void TreeView::Apply(TreeNode& node, const win::TVITEM& item) {
  if (item.mask & win::TVIF_TEXT) {
    node.text_callback = item.pszText == win::LPSTR_TEXTCALLBACK;
    node.text = item.pszText && !node.text_callback ? item.pszText : "";
  }
  if (item.mask & win::TVIF_IMAGE)
    node.image = item.iImage;
  if (item.mask & win::TVIF_SELECTEDIMAGE)
    node.selected_image = item.iSelectedImage;
  if (item.mask & win::TVIF_STATE) {
    // The selected bit is dropped so that the state can't disagree with selected_. Other bits
    // change only where stateMask has them: a mask of 0xF000 with state 0x2000 sets state image 2
    // and keeps the expanded bit.
    win::UINT mask = item.stateMask & ~win::TVIS_SELECTED;
    node.state = (node.state & ~mask) | (item.state & mask);
  }
  if (item.mask & win::TVIF_CHILDREN)
    node.kids = item.cChildren;
  if (item.mask & win::TVIF_PARAM)
    node.param = item.lParam;
}

// A null parent means the top level, while an unknown one fails with a null result. An
// hInsertAfter that isn't among the parent's children falls back to the end.
win::HTREEITEM TreeView::Insert(const win::TVINSERTSTRUCT& insert) {
  TreeNode* parent = Node(insert.hParent ? insert.hParent : win::TVI_ROOT);
  if (!parent)
    return nullptr;
  auto node = std::make_unique<TreeNode>();
  node->handle = reinterpret_cast<win::HTREEITEM>(next_handle_++);
  node->parent = parent;
  win::TVITEM item = insert.item;
  Apply(*node, item);
  auto& siblings = parent->children;
  auto at = siblings.end();
  if (insert.hInsertAfter == win::TVI_FIRST) {
    at = siblings.begin();
  } else if (insert.hInsertAfter == win::TVI_SORT) {
    // Stops at the first sibling with a greater text, so "b" goes between "a" and "c", and an
    // equal text goes after those already there. The comparison is by character value, and
    // siblings that aren't in order are not rearranged.
    at = std::find_if(siblings.begin(), siblings.end(),
                      [&](const auto& sibling) { return sibling->text > node->text; });
  } else if (insert.hInsertAfter && insert.hInsertAfter != win::TVI_LAST) {
    auto after = std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) {
      return sibling->handle == insert.hInsertAfter;
    });
    if (after != siblings.end())
      at = after + 1;
  }
  // Taken before the move below, which leaves node empty.
  win::HTREEITEM handle = node->handle;
  nodes_[handle] = node.get();
  siblings.insert(at, std::move(node));
  Changed();
  return handle;
}

bool TreeView::Get(win::TVITEM& item) {
  TreeNode* node = Node(item.hItem);
  if (!node || node == &root_)
    return false;
  if (item.mask & win::TVIF_TEXT) {
    std::string text = TextOf(*node);
    if (item.pszText && item.cchTextMax > 0) {
      // Leaves room for the closing zero: with cchTextMax 5, "folder" is returned as "fold".
      std::size_t length = std::min<std::size_t>(text.size(), item.cchTextMax - 1);
      std::memcpy(item.pszText, text.data(), length);
      item.pszText[length] = '\0';
    }
  }
  if (item.mask & win::TVIF_IMAGE)
    item.iImage = node->image;
  if (item.mask & win::TVIF_SELECTEDIMAGE)
    item.iSelectedImage = node->selected_image;
  if (item.mask & win::TVIF_STATE)
    item.state = node->state & item.stateMask;
  // Without a count from the parent the answer is 0 or 1 and not the number of children; a given
  // count is returned unchanged.
  if (item.mask & win::TVIF_CHILDREN)
    item.cChildren = node->kids == kKidsCompute ? (node->children.empty() ? 0 : 1) : node->kids;
  if (item.mask & win::TVIF_PARAM)
    item.lParam = node->param;
  return true;
}

// Deletes the subtree from the bottom up, last child first, so the parent window hears of each
// descendant before the item itself. A deleted selection is just cleared, with no selection
// notification. The reference is dead on return, and the caller must call Changed.
void TreeView::DeleteNode(TreeNode& node) {
  while (!node.children.empty())
    DeleteNode(*node.children.back());
  if (selected_ == &node)
    selected_ = nullptr;
  auto& siblings = node.parent->children;
  auto at = std::find_if(siblings.begin(), siblings.end(),
                         [&](const auto& child) { return child.get() == &node; });
  // Moved out before the erase, which would otherwise destroy the node while its handle and lParam
  // are still needed for the notification.
  std::unique_ptr<TreeNode> gone = std::move(*at);
  siblings.erase(at);
  nodes_.erase(gone->handle);
  // Sent once the item is out of the tree, so the parent sees the tree as it is now.
  win::NMTREEVIEW info{};
  info.action = win::TVC_UNKNOWN;
  info.itemOld.mask = win::TVIF_HANDLE | win::TVIF_PARAM;
  info.itemOld.hItem = gone->handle;
  info.itemOld.lParam = gone->param;
  SendNotify(hwnd(), &info.hdr, win::TVN_DELETEITEMA);
}

// Null and TVI_ROOT both empty the whole tree. The root stays, so items can be inserted again
// afterwards.
bool TreeView::Delete(win::HTREEITEM handle) {
  TreeNode* node = handle ? Node(handle) : &root_;
  if (!node)
    return false;
  if (node == &root_) {
    while (!root_.children.empty())
      DeleteNode(*root_.children.back());
  } else {
    DeleteNode(*node);
  }
  Changed();
  return true;
}

// Either node may be null, which leaves its half of the structure zero, as when the selection
// moves from or to nothing. The returned value is the parent's answer; for the "ing" notifications
// the callers take nonzero as a refusal.
win::LRESULT TreeView::Notify(win::UINT code,
                              win::UINT action,
                              TreeNode* old_node,
                              TreeNode* new_node) {
  win::NMTREEVIEW info{};
  info.action = action;
  auto fill = [](win::TVITEM& item, TreeNode* node) {
    if (!node)
      return;
    item.mask = win::TVIF_HANDLE | win::TVIF_STATE | win::TVIF_PARAM;
    item.hItem = node->handle;
    item.state = node->state;
    item.stateMask = 0xFFFF;
    item.lParam = node->param;
  };
  fill(info.itemOld, old_node);
  fill(info.itemNew, new_node);
  return SendNotify(hwnd(), &info.hdr, code);
}

// by_user separates a key or mouse action from TVM_EXPAND: collapsing notifies the parent only for
// the former. The result is true when the item ends up in the wanted state, but collapsing an item
// that is already collapsed gives false unless TVE_COLLAPSERESET is given.
bool TreeView::Expand(TreeNode& node, win::WPARAM action, bool by_user) {
  if (&node == &root_)
    return false;
  // Saved up front because the node may be gone once a notification returns, and reading the
  // handle from it would then be too late.
  win::HTREEITEM handle = node.handle;
  bool expanded = node.state & win::TVIS_EXPANDED;
  // TVE_TOGGLE is 3, the bits of TVE_COLLAPSE (1) and TVE_EXPAND (2) together, so it also serves
  // as the mask that strips flags such as TVE_COLLAPSERESET.
  win::WPARAM kind = action & win::TVE_TOGGLE;
  if (kind == win::TVE_TOGGLE)
    kind = expanded ? win::TVE_COLLAPSE : win::TVE_EXPAND;
  if (kind == win::TVE_COLLAPSE) {
    if (!expanded && !(action & win::TVE_COLLAPSERESET))
      return false;
    if (by_user && Notify(win::TVN_ITEMEXPANDINGA, win::TVE_COLLAPSE, nullptr, &node))
      return false;
    if (!Alive(handle))
      return false;
    node.state &= ~win::TVIS_EXPANDED;
    // Reset also forgets that the item was ever expanded, so the next expansion from code notifies
    // the parent again and it can refill the children.
    if (action & win::TVE_COLLAPSERESET) {
      node.state &= ~win::TVIS_EXPANDEDONCE;
      while (!node.children.empty())
        DeleteNode(*node.children.back());
    }
    // A selection inside the collapsed branch would be hidden, so it moves up to the collapsed
    // item. The walk starts at the selection and matches when it reaches a direct child of node,
    // however deep it began. After a reset the selection is already null if it was in the branch,
    // and the loop does nothing.
    for (TreeNode* up = selected_; up; up = up->parent) {
      if (up->parent == &node) {
        Select(&node, win::TVC_UNKNOWN);
        break;
      }
    }
    if (by_user && Alive(handle))
      Notify(win::TVN_ITEMEXPANDEDA, win::TVE_COLLAPSE, nullptr, &node);
    Changed();
    return true;
  }
  if (expanded)
    return true;
  // Tested before notifying: an item with no children of its own passes if its given count is
  // nonzero, which lets the parent add them while handling the expanding notification.
  if (!HasChildren(node))
    return false;
  // Win32 asks the parent only the first time, unless a person expands the item.
  bool notify = by_user || !(node.state & win::TVIS_EXPANDEDONCE);
  if (notify && Notify(win::TVN_ITEMEXPANDINGA, win::TVE_EXPAND, nullptr, &node))
    return false;
  if (!Alive(handle))
    return false;
  node.state |= win::TVIS_EXPANDED | win::TVIS_EXPANDEDONCE;
  if (notify)
    Notify(win::TVN_ITEMEXPANDEDA, win::TVE_EXPAND, nullptr, &node);
  Changed();
  return true;
}

// Null or the root clears the selection. Selecting the current item again succeeds without
// notifying. The order matters: ask the parent, switch selected_ and the state bits, bring the
// item into view, then report the change, so that the handler of the last step sees the new
// selection.
bool TreeView::Select(TreeNode* node, win::UINT action) {
  if (node == &root_)
    node = nullptr;
  if (node == selected_)
    return true;
  // The handler of the changing notification may delete the wanted item, so its handle is kept and
  // tested before the pointer is used again.
  win::HTREEITEM wanted = node ? node->handle : nullptr;
  if (Notify(win::TVN_SELCHANGINGA, action, selected_, node))
    return false;
  if (wanted && !Alive(wanted))
    return false;
  // Read after the notification and not before, since deleting the old selection in the handler
  // sets selected_ to null.
  TreeNode* old_node = selected_;
  if (old_node)
    old_node->state &= ~win::TVIS_SELECTED;
  selected_ = node;
  if (node) {
    node->state |= win::TVIS_SELECTED;
    EnsureVisible(*node);
  }
  Notify(win::TVN_SELCHANGEDA, action, old_node, node);
  Changed();
  return true;
}

// Expands collapsed ancestors from the top down, then scrolls by the least amount needed. With 10
// rows to a page and top_ at 0, row 12 gives top_ 3, which makes it the last whole row. If the
// parent refuses an expansion the item has no row, and the scroll position is left alone.
void TreeView::EnsureVisible(TreeNode& node) {
  std::vector<TreeNode*> ancestors;
  for (TreeNode* up = node.parent; up && up != &root_; up = up->parent)
    ancestors.push_back(up);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    Expand(**it, win::TVE_EXPAND, false);
  int row = RowOf(&node);
  if (row < 0)
    return;
  if (row < top_)
    top_ = row;
  else if (row >= top_ + PageRows())
    top_ = row - PageRows() + 1;
  Changed();
}

// Unlike EnsureVisible, this moves the item to the top even if it is already in view. Near the end
// of the tree Changed pulls top_ back, so the item may then sit lower down.
void TreeView::ScrollTo(TreeNode& node) {
  EnsureVisible(node);
  int row = RowOf(&node);
  if (row >= 0)
    top_ = row;
  Changed();
}

// The root, the selection and the first and last displayed items need no starting node, so they
// are answered before the null check. Parent gives null for a top-level item instead of exposing
// TVI_ROOT, while child accepts the root and gives the first top-level item.
win::HTREEITEM TreeView::NextItem(win::WPARAM code, TreeNode* node) {
  auto handle = [](TreeNode* found) { return found ? found->handle : nullptr; };
  switch (code) {
    case win::TVGN_ROOT:
      return root_.children.empty() ? nullptr : root_.children.front()->handle;
    case win::TVGN_CARET:
      return handle(selected_);
    default:
      break;
  }
  // Only the codes of visible items need the rows.
  const bool visible = code == win::TVGN_FIRSTVISIBLE || code == win::TVGN_LASTVISIBLE ||
                       code == win::TVGN_NEXTVISIBLE || code == win::TVGN_PREVIOUSVISIBLE;
  const std::vector<TreeNode*> rows = visible ? Rows() : std::vector<TreeNode*>();
  switch (code) {
    case win::TVGN_FIRSTVISIBLE:
      return top_ < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(top_)]->handle
                                                  : nullptr;
    // The last row of the whole displayed list, even when it is scrolled out of view.
    case win::TVGN_LASTVISIBLE:
      return rows.empty() ? nullptr : rows.back()->handle;
    case win::TVGN_DROPHILITE:
      return nullptr;
    default:
      break;
  }
  if (!node)
    return nullptr;
  switch (code) {
    case win::TVGN_CHILD:
      return node->children.empty() ? nullptr : node->children.front()->handle;
    case win::TVGN_PARENT:
      return node == &root_ || node->parent == &root_ ? nullptr : node->parent->handle;
    case win::TVGN_NEXT:
      return node == &root_ ? nullptr : handle(Sibling(*node, 1));
    case win::TVGN_PREVIOUS:
      return node == &root_ ? nullptr : handle(Sibling(*node, -1));
    case win::TVGN_NEXTVISIBLE:
    case win::TVGN_PREVIOUSVISIBLE: {
      auto at = std::find(rows.begin(), rows.end(), node);
      if (at == rows.end())
        return nullptr;
      if (code == win::TVGN_NEXTVISIBLE)
        return at + 1 == rows.end() ? nullptr : (*(at + 1))->handle;
      return at == rows.begin() ? nullptr : (*(at - 1))->handle;
    }
    default:
      return nullptr;
  }
}

// A point outside the client area gets direction flags, which can combine: (-5, -5) is both above
// and to the left. Inside, the row comes first and then the part: with y 40, a height of 16 and
// top_ 3, the row is 3 + 2 = 5.
win::HTREEITEM TreeView::HitTest(win::TVHITTESTINFO& info) {
  info.hItem = nullptr;
  int x = info.pt.x, y = info.pt.y;
  info.flags = 0;
  if (y < 0)
    info.flags |= win::TVHT_ABOVE;
  if (y >= ClientHeight())
    info.flags |= win::TVHT_BELOW;
  if (x < 0)
    info.flags |= win::TVHT_TOLEFT;
  if (x >= ClientWidth())
    info.flags |= win::TVHT_TORIGHT;
  if (info.flags)
    return nullptr;
  auto rows = Rows();
  int row = top_ + y / item_height_;
  if (row >= static_cast<int>(rows.size())) {
    info.flags = win::TVHT_NOWHERE;
    return nullptr;
  }
  TreeNode& node = *rows[static_cast<std::size_t>(row)];
  ItemLayout layout = Layout(node, row);
  auto inside = [&](const win::RECT& area) { return x >= area.left && x < area.right; };
  if (inside(layout.state_icon))
    info.flags = win::TVHT_ONITEMSTATEICON;
  else if (inside(layout.icon))
    info.flags = win::TVHT_ONITEMICON;
  else if (inside(layout.label))
    info.flags = win::TVHT_ONITEMLABEL;
  else if (inside(layout.button) && HasChildren(node) && (Style() & win::TVS_HASBUTTONS))
    info.flags = win::TVHT_ONITEMBUTTON;
  else if (x < layout.label.left)
    info.flags = win::TVHT_ONITEMINDENT;
  else
    info.flags = win::TVHT_ONITEMRIGHT;
  info.hItem = node.handle;
  return node.handle;
}

// The comparison sees the items' lParam values and not their texts; a negative result puts the
// first before the second, and ties keep their order. Sorting moves the owning pointers and not
// the nodes, so handles and the selection stay valid. Old index hints are caught by the check in
// Sibling.
void TreeView::SortChildren(TreeNode& node,
                            win::PFNTVCOMPARE compare,
                            win::LPARAM data,
                            bool recurse) {
  if (!compare)
    return;
  std::stable_sort(node.children.begin(), node.children.end(), [&](const auto& a, const auto& b) {
    return compare(a->param, b->param, data) < 0;
  });
  if (recurse) {
    for (auto& child : node.children)
      SortChildren(*child, compare, data, true);
  }
  Changed();
}

// Keeps the handle without destroying the previous list, which TVM_SETIMAGELIST returns to the
// caller. Unless a height was set explicitly, a normal list also decides the row height: 24-pixel
// images give 24, while 12-pixel images or no list give 16.
void TreeView::SetImageList(win::WPARAM kind, win::HIMAGELIST list) {
  if (kind == win::TVSIL_STATE) {
    state_images_ = list;
  } else {
    normal_ = list;
    int width = 0, height = 0;
    if (!item_height_set_)
      item_height_ = list && win::ImageList_GetIconSize(list, &width, &height)
                         ? std::max(kDefaultItemHeight, height)
                         : kDefaultItemHeight;
  }
  Changed();
}

void TreeView::OnKey(int key) {
  auto rows = Rows();
  if (rows.empty())
    return;
  // With no selection the row is -1, so Down computes row 0, and Up handles the case itself.
  int row = selected_ ? RowOf(selected_) : -1;
  auto select_row = [&](int index) {
    // Clamping makes Up on the first row and Down on the last select the same item again, which
    // Select treats as done without notifying.
    index = std::clamp(index, 0, static_cast<int>(rows.size()) - 1);
    Select(rows[static_cast<std::size_t>(index)], win::TVC_BYKEYBOARD);
  };
  switch (key) {
    case win::VK_UP:
      select_row(row < 0 ? 0 : row - 1);
      break;
    case win::VK_DOWN:
      select_row(row + 1);
      break;
    case win::VK_HOME:
      select_row(0);
      break;
    case win::VK_END:
      select_row(static_cast<int>(rows.size()) - 1);
      break;
    case win::VK_LEFT:
      if (!selected_)
        break;
      // Left works in two steps: it closes an open item first, and moves to the parent when there
      // is nothing to close. Top-level items stay put, as their parent is the hidden root. Right
      // mirrors this by opening first and then entering the first child.
      if ((selected_->state & win::TVIS_EXPANDED) && HasChildren(*selected_))
        Expand(*selected_, win::TVE_COLLAPSE, true);
      else if (selected_->parent != &root_)
        Select(selected_->parent, win::TVC_BYKEYBOARD);
      break;
    case win::VK_RIGHT:
      if (!selected_)
        break;
      if (!(selected_->state & win::TVIS_EXPANDED))
        Expand(*selected_, win::TVE_EXPAND, true);
      else if (!selected_->children.empty())
        Select(selected_->children.front().get(), win::TVC_BYKEYBOARD);
      break;
    case win::VK_ADD:
      if (selected_)
        Expand(*selected_, win::TVE_EXPAND, true);
      break;
    case win::VK_SUBTRACT:
      if (selected_)
        Expand(*selected_, win::TVE_COLLAPSE, true);
      break;
    case win::VK_MULTIPLY:
      if (selected_) {
        // Expands the whole branch below the selection. The waiting list holds handles and not
        // pointers, and each is looked up when its turn comes, so an item deleted by a
        // notification in the meantime is skipped.
        std::vector<win::HTREEITEM> pending{selected_->handle};
        while (!pending.empty()) {
          TreeNode* node = Node(pending.back());
          pending.pop_back();
          if (!node)
            continue;
          Expand(*node, win::TVE_EXPAND, true);
          if (Alive(node->handle)) {
            for (auto& child : node->children)
              pending.push_back(child->handle);
          }
        }
      }
      break;
    default:
      break;
  }
}

// The right button only notifies the parent, without moving the focus or the selection. For the
// left button the tree acts first and sends the click last, so the parent's click handler finds
// the selection or expansion already changed.
void TreeView::OnButton(win::UINT message, win::LPARAM lparam) {
  win::TVHITTESTINFO info{};
  info.pt = win::POINT{win::GET_X_LPARAM(lparam), win::GET_Y_LPARAM(lparam)};
  win::HTREEITEM hit = HitTest(info);
  win::NMHDR header{};
  if (message == win::WM_RBUTTONDOWN) {
    SendNotify(hwnd(), &header, win::NM_RCLICK);
    return;
  }
  if (win::GetFocus() != hwnd())
    win::SetFocus(hwnd());
  // Looked up after the focus change, so an item deleted during it gives null here.
  TreeNode* node = hit ? Node(hit) : nullptr;
  // A button toggles on both a press and a double-click message, so fast clicking keeps opening
  // and closing the item. Elsewhere on the item a single click selects and a double-click toggles;
  // clicks on the indent or to the right of the label do neither but are still reported.
  if (node && (info.flags & win::TVHT_ONITEMBUTTON)) {
    Expand(*node, win::TVE_TOGGLE, true);
  } else if (node && (info.flags & win::TVHT_ONITEM)) {
    if (message == win::WM_LBUTTONDBLCLK)
      Expand(*node, win::TVE_TOGGLE, true);
    else
      Select(node, win::TVC_BYMOUSE);
  }
  SendNotify(hwnd(), &header, message == win::WM_LBUTTONDBLCLK ? win::NM_DBLCLK : win::NM_CLICK);
}

// Vertical steps are in rows and horizontal ones in pixels. The reference lets both bars share the
// switch, with the limits applied afterwards: the horizontal one below, the vertical one in
// Changed.
void TreeView::Scroll(int bar, win::WORD code, int thumb) {
  int& position = bar == win::SB_VERT ? top_ : scroll_x_;
  int line = bar == win::SB_VERT ? 1 : 5;
  int page = bar == win::SB_VERT ? PageRows() : ClientWidth();
  switch (code) {
    case win::SB_LINEUP:
      position -= line;
      break;
    case win::SB_LINEDOWN:
      position += line;
      break;
    case win::SB_PAGEUP:
      position -= page;
      break;
    case win::SB_PAGEDOWN:
      position += page;
      break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK:
      position = thumb;
      break;
    case win::SB_TOP:
      position = 0;
      break;
    case win::SB_BOTTOM:
      // Far past the end on purpose; the clamping that follows brings it back to the last valid
      // position.
      position = 1 << 20;
      break;
    default:
      return;
  }
  if (bar == win::SB_HORZ) {
    int widest = 0;
    auto rows = Rows();
    // Finds the right edge of the widest label over the displayed rows. Layout has already
    // subtracted scroll_x_, so it is added back: a right edge of 230 at scroll 20 means 250 pixels
    // of content, and a client width of 200 then allows scrolling up to 50.
    for (std::size_t row = 0; row < rows.size(); ++row)
      widest =
          std::max(widest, static_cast<int>(Layout(*rows[row], static_cast<int>(row)).label.right) +
                               scroll_x_);
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, widest - ClientWidth()));
  }
  Changed();
}

// Draws a 9 by 9 box around the centre of area, with a minus, or a plus when collapsed. For an
// area of 19 by 16 at the origin the centre is (9, 8) and the box spans 5 to 14 and 4 to 13.
// FillRect and LineTo leave out their end coordinates, hence the uneven offsets of -4 and +5, and
// -2 and +3.
void TreeView::DrawButton(win::HDC dc, const win::RECT& area, bool expanded) {
  int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  win::RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_BTNSHADOW));
  win::HBRUSH field = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOW));
  win::FillRect(dc, &box, frame);
  win::RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  win::FillRect(dc, &inside, field);
  win::DeleteObject(frame);
  win::DeleteObject(field);
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_WINDOWTEXT));
  win::HGDIOBJ previous = win::SelectObject(dc, pen);
  win::MoveToEx(dc, cx - 2, cy, nullptr);
  win::LineTo(dc, cx + 3, cy);
  if (!expanded) {
    win::MoveToEx(dc, cx, cy - 2, nullptr);
    win::LineTo(dc, cx, cy + 3);
  }
  // The old pen goes back first, because a GDI pen must not be deleted while it is selected into a
  // device context.
  win::SelectObject(dc, previous);
  win::DeleteObject(pen);
}

// Starts at the top row and stops at the first one that begins below the client area, so a partly
// visible last row is still drawn.
void TreeView::Paint(win::HDC dc) {
  auto rows = Rows();
  bool focused = win::GetFocus() == hwnd();
  // Without this the text would be drawn on a box in the background colour and cover the
  // highlight.
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
  for (int row = top_; row < static_cast<int>(rows.size()); ++row) {
    if ((row - top_) * item_height_ >= ClientHeight())
      break;
    TreeNode& node = *rows[static_cast<std::size_t>(row)];
    ItemLayout layout = Layout(node, row);
    if (layout.button.right > layout.button.left && HasChildren(node) &&
        (Style() & win::TVS_HASBUTTONS))
      DrawButton(dc, layout.button, node.state & win::TVIS_EXPANDED);
    int image_top = layout.row.top;
    int width = 0, height = 0;
    if (layout.state_icon.right > layout.state_icon.left &&
        win::ImageList_GetIconSize(state_images_, &width, &height))
      win::ImageList_Draw(state_images_, static_cast<int>((node.state >> 12) & 0xF), dc,
                          layout.state_icon.left, image_top + (item_height_ - height) / 2,
                          win::ILD_TRANSPARENT);
    if (layout.icon.right > layout.icon.left &&
        win::ImageList_GetIconSize(normal_, &width, &height))
      win::ImageList_Draw(normal_, &node == selected_ ? node.selected_image : node.image, dc,
                          layout.icon.left, image_top + (item_height_ - height) / 2,
                          win::ILD_TRANSPARENT);
    // Without the focus the highlight shows only with TVS_SHOWSELALWAYS, yet the selected image
    // above is used either way.
    bool highlighted = &node == selected_ && (focused || (Style() & win::TVS_SHOWSELALWAYS));
    if (highlighted) {
      win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
      win::FillRect(dc, &layout.label, brush);
      win::DeleteObject(brush);
    }
    win::SetTextColor(
        dc, win::GetSysColor(highlighted ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_WINDOWTEXT));
    win::RECT text = layout.label;
    text.left += kTextMargin;
    std::string label = TextOf(node);
    // DT_NOPREFIX shows an ampersand in a label as it is, instead of underlining the character
    // after it.
    win::DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text,
                  win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
  }
}

win::LRESULT TreeView::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Valid only for messages that carry an item handle in lparam. Others pass a structure there,
  // or, like TVM_GETITEMSTATE, the item in wparam.
  auto item = [&] { return Node(reinterpret_cast<win::HTREEITEM>(lparam)); };
  switch (message) {
    case win::TVM_INSERTITEM:
      return lparam ? reinterpret_cast<win::LRESULT>(
                          Insert(*reinterpret_cast<const win::TVINSERTSTRUCT*>(lparam)))
                    : 0;
    case win::TVM_DELETEITEM:
      return Delete(reinterpret_cast<win::HTREEITEM>(lparam)) ? win::TRUE : win::FALSE;
    case win::TVM_EXPAND: {
      TreeNode* node = item();
      return node && Expand(*node, wparam, false) ? win::TRUE : win::FALSE;
    }
    case win::TVM_GETITEMRECT: {
      auto* rect = reinterpret_cast<win::RECT*>(lparam);
      // The caller stores the item's handle at the start of the rectangle that receives the
      // answer, so it has to be read before the rectangle is written. A nonzero wparam asks for
      // the label alone, and zero for the full row.
      TreeNode* node = rect ? Node(*reinterpret_cast<win::HTREEITEM*>(rect)) : nullptr;
      if (!node || node == &root_ || !IsVisible(*node))
        return win::FALSE;
      ItemLayout layout = Layout(*node, RowOf(node));
      *rect = wparam ? layout.label : layout.row;
      return win::TRUE;
    }
    case win::TVM_GETCOUNT:
      return static_cast<win::LRESULT>(nodes_.size());
    case win::TVM_GETINDENT:
      return indent_;
    case win::TVM_SETINDENT:
      // The minimum of 1 keeps deeper levels further to the right.
      indent_ = std::max(static_cast<int>(wparam), 1);
      Changed();
      return 0;
    case win::TVM_GETIMAGELIST:
      return reinterpret_cast<win::LRESULT>(wparam == win::TVSIL_STATE ? state_images_ : normal_);
    case win::TVM_SETIMAGELIST: {
      win::HIMAGELIST previous = wparam == win::TVSIL_STATE ? state_images_ : normal_;
      SetImageList(wparam, reinterpret_cast<win::HIMAGELIST>(lparam));
      return reinterpret_cast<win::LRESULT>(previous);
    }
    case win::TVM_GETNEXTITEM:
      return reinterpret_cast<win::LRESULT>(NextItem(wparam, item()));
    case win::TVM_SELECTITEM: {
      TreeNode* node = lparam ? item() : nullptr;
      // An unknown handle fails here; passed on as null, it would clear the selection instead.
      if (lparam && !node)
        return win::FALSE;
      if (wparam == win::TVGN_CARET)
        return Select(node, win::TVC_UNKNOWN) ? win::TRUE : win::FALSE;
      if (wparam == win::TVGN_FIRSTVISIBLE && node) {
        ScrollTo(*node);
        return win::TRUE;
      }
      return wparam == win::TVGN_DROPHILITE ? win::TRUE : win::FALSE;
    }
    case win::TVM_GETITEM:
      return lparam && Get(*reinterpret_cast<win::TVITEM*>(lparam)) ? win::TRUE : win::FALSE;
    case win::TVM_SETITEM: {
      const auto* given = reinterpret_cast<const win::TVITEM*>(lparam);
      TreeNode* node = given ? Node(given->hItem) : nullptr;
      if (!node || node == &root_)
        return win::FALSE;
      Apply(*node, *given);
      Changed();
      return win::TRUE;
    }
    case win::TVM_GETITEMSTATE: {
      TreeNode* node = Node(reinterpret_cast<win::HTREEITEM>(wparam));
      return node ? static_cast<win::LRESULT>(node->state & static_cast<win::UINT>(lparam)) : 0;
    }
    case win::TVM_HITTEST:
      return lparam ? reinterpret_cast<win::LRESULT>(
                          HitTest(*reinterpret_cast<win::TVHITTESTINFO*>(lparam)))
                    : 0;
    case win::TVM_ENSUREVISIBLE: {
      TreeNode* node = item();
      if (!node || node == &root_)
        return win::FALSE;
      EnsureVisible(*node);
      return win::TRUE;
    }
    case win::TVM_SORTCHILDRENCB: {
      const auto* sort = reinterpret_cast<const win::TVSORTCB*>(lparam);
      TreeNode* node = sort ? Node(sort->hParent ? sort->hParent : win::TVI_ROOT) : nullptr;
      if (!node)
        return win::FALSE;
      SortChildren(*node, sort->lpfnCompare, sort->lParam, wparam != 0);
      return win::TRUE;
    }
    case win::TVM_GETTOOLTIPS:
      return 0;
    case win::TVM_SETITEMHEIGHT: {
      int previous = item_height_;
      // The height is read as a signed 16-bit value, so -1 arrives as a negative number. Zero or
      // less restores the default of 16 and lets the next normal image list choose the height
      // again.
      int height = static_cast<int>(static_cast<short>(wparam));
      item_height_set_ = height > 0;
      item_height_ = height > 0 ? height : kDefaultItemHeight;
      Changed();
      return previous;
    }
    case win::TVM_GETITEMHEIGHT:
      return item_height_;
    case win::WM_KEYDOWN: {
      // The parent hears of every key first, as Win32's tree tells it.
      win::NMTVKEYDOWN key{};
      key.wVKey = static_cast<win::WORD>(wparam);
      SendNotify(hwnd(), &key.hdr, win::TVN_KEYDOWN);
      OnKey(static_cast<int>(wparam));
      return 0;
    }
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDOWN:
      OnButton(message, lparam);
      return 0;
    case win::WM_VSCROLL:
    case win::WM_HSCROLL:
      // The thumb position is the signed high word of wparam, so it covers -32768 to 32767.
      Scroll(message == win::WM_VSCROLL ? win::SB_VERT : win::SB_HORZ, win::LOWORD(wparam),
             static_cast<short>(win::HIWORD(wparam)));
      return 0;
    case win::WM_MOUSEWHEEL: {
      // A wheel notch is 120 and positive when turned away from the user, so one notch forward
      // gives -3 and moves the view up three rows. Changed then applies the limits.
      int lines = -static_cast<short>(win::HIWORD(wparam)) / 120 * 3;
      top_ += lines;
      Changed();
      return 0;
    }
    case win::WM_DESTROY:
      // Deletes the items while the window can still send notifications, so the parent gets
      // TVN_DELETEITEM for each and can release what it attached through lParam.
      Delete(win::TVI_ROOT);
      return ControlDefaults(hwnd(), message, wparam, lparam);
    default:
      return ControlDefaults(hwnd(), message, wparam, lparam);
  }
}

}  // namespace

// Ties the tree-view class name to TreeView, and has to run before the first window of that class
// is created.
void RegisterTreeViewClass() {
  RegisterControlClass(win::WC_TREEVIEW, ControlWindowProc<TreeView>);
}

}  // namespace ui
