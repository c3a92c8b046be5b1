/*
 * Runs a tree-list in which the tree holds the data and each list row merely stands for one tree
 * item. Settings pass through the binding, which forwards them to the tree's binding once a tree
 * exists; InitializeXML creates the tree and copies over columns that were set earlier. Rows are
 * then derived from the tree: InsertChildRows adds one level, and sorting, reading and hiding
 * change the tree first and rebuild the rows afterwards. Cell operations translate a row into its
 * tree item through ItemAtRow, so row order must match the order of the tree's visible items.
 */
#include "controls/treelist/xml_tree_list_control.h"

#include <vector>

#include "controls/combo/xml_combo_control.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/window/control_messages.h"
#include "controls/xml/event_handler.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "platform/ui/input.h"
#include "platform/win/window.h"
#include "shared/xml/xml_archive.h"

namespace {

// Child, visible, tab stop, no scrolling, no tooltips, selection always shown, lines at the
// root, lines, buttons.
constexpr win::DWORD kTreeStyle = 0x500120A7;
constexpr win::DWORD kReportView = 0x1;    // LVS_REPORT
constexpr win::DWORD kViewMask = 0x3;      // LVS_TYPEMASK
constexpr win::DWORD kListSorting = 0x30;  // LVS_SORTASCENDING, LVS_SORTDESCENDING
constexpr int kDefaultColumns = 2;
constexpr int kDefaultWidthPercent = 50;

}  // namespace

void XMLTreeListBinding::SetResponseAccepted(bool accepted) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetResponseAccepted(accepted);
  TXMLControl::SetResponseAccepted(accepted);
}

// Takes the maximum, not the sum: with 1 here and 3 in the tree the answer is 3, so the count
// stays above zero while either side is still nested.
int XMLTreeListBinding::GetNestingCount() const {
  const int own = TXMLControl::GetNestingCount();
  XMLTreeControl* tree = GetWindow()->GetTree();
  const int tree_count = tree ? tree->GetXMLControl().GetNestingCount() : 0;
  return own > tree_count ? own : tree_count;
}

// Once a tree exists its name is the one in force, and the setter then writes there alone; before
// that, both use this binding's own copy.
std::string XMLTreeListBinding::GetItemElementName() const {
  XMLTreeControl* tree = GetWindow()->GetTree();
  return tree ? tree->GetXMLControl().GetItemElementName() : TXMLControl::GetItemElementName();
}

void XMLTreeListBinding::SetItemElementName(const std::string& name) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetItemElementName(name);
  else
    TXMLControl::SetItemElementName(name);
}

// Both bindings need the column: the tree reads its own set, while this one also shapes the list's
// columns. The answer is the list side's result.
int XMLTreeListBinding::SetColumn(int index, const XMLListColumn& column) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetColumn(index, column);
  return TXMLControl::SetColumn(index, column);
}

void XMLTreeListBinding::SetTranslator(ITalvoraXML* translator) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetTranslator(translator);
  TXMLControl::SetTranslator(translator);
}

void XMLTreeListBinding::SetMethodNames(const std::string& name_space,
                                        const std::string& get_method,
                                        const std::string& set_method) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetMethodNames(name_space, get_method, set_method);
  TXMLControl::SetMethodNames(name_space, get_method, set_method);
}

void XMLTreeListBinding::Attach(ITalvoraXML* receiver,
                                const std::string& controls_namespace,
                                XMLControl::EventHandler* event_handler) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().Attach(receiver, controls_namespace, event_handler);
  TXMLControl::Attach(receiver, controls_namespace, event_handler);
}

void XMLTreeListBinding::SetIconOptions(int format, int colours) {
  if (XMLTreeControl* tree = GetWindow()->GetTree())
    tree->GetXMLControl().SetIconOptions(format, colours);
  TXMLControl::SetIconOptions(format, colours);
}

int XMLTreeListBinding::GetColumnCount() const {
  return GetWindow()->TalvoraListControl::GetColumnCount();
}

// The last argument of ApplyTo is all that separates changing a column from appending one.
void XMLTreeListBinding::ChangeColumn(int index, const XMLListColumn& column) {
  column.ApplyTo(*GetWindow(), index, false);
}

void XMLTreeListBinding::AppendColumn(int index, const XMLListColumn& column) {
  column.ApplyTo(*GetWindow(), index, true);
}

XMLTreeListControl::XMLTreeListControl(win::DWORD style_flags)
    : Editing(style_flags, 0), xml_(this) {}

XMLTreeListControl::~XMLTreeListControl() {
  // The tree's items and the rows go while the binding their notifications reach still exists.
  if (XMLTreeControl* tree = GetTree())
    tree->DestroyWindow();
  DestroyWindow();
}

bool XMLTreeListControl::IsWindowAlive() const {
  return win::IsWindow(m_hWnd);
}

// The static cast relies on CreateTreeWindow creating an XMLTreeControl; an override that creates
// another kind of tree would break every caller.
XMLTreeControl* XMLTreeListControl::GetTree() const {
  return static_cast<XMLTreeControl*>(GetTreeWindow());
}

// The small rectangle is only a starting size, since Initialize places the tree over its column.
// On failure the unique_ptr frees the tree object.
std::unique_ptr<mfc::CTreeCtrl> XMLTreeListControl::CreateTreeWindow() {
  auto tree = std::make_unique<XMLTreeControl>(GetStyleFlags());
  if (!tree->Create(kTreeStyle, win::RECT{0, 0, 10, 10}, this, 0))
    return nullptr;
  tree->SetEmptyText(std::string());
  // Images the list already holds reach the new tree here; CreateImageList hands over those made
  // once the tree exists.
  tree->InitializeXML(GetHeldImageList(win::LVSIL_SMALL));
  return tree;
}

// Initialize gives this height to the tree's items as well, which keeps rows and items level.
int XMLTreeListControl::GetRowHeight() {
  return (GetStyleFlags() & talvora_style::kIcons) ? 18 : 14;
}

bool XMLTreeListControl::InitializeXML() {
  SetStyleFlags(GetStyleFlags() | talvora_style::kOwnsItemData);
  // Starts at the number of columns already set, so only missing ones are added: with none,
  // columns 0 and 1 get 50 percent each; with one, only column 1 is added; with three, nothing
  // happens.
  for (int index = static_cast<int>(xml_.GetColumns().size()); index < kDefaultColumns; ++index) {
    XMLListColumn column;
    column.SetWidthPercent(kDefaultWidthPercent);
    xml_.SetColumn(index, column);
  }
  // The list's own sorting must be off, because it would move rows away from the positions their
  // items have in the tree.
  ModifyStyle(kViewMask | kListSorting, kReportView);
  if (!Initialize(nullptr, nullptr, nullptr))
    return false;
  XMLTreeControl* tree = GetTree();
  // The tree learns what the binding was told before it existed.
  XMLTreeBinding& tree_xml = tree->GetXMLControl();
  // A new tree with no columns gets all of them from index 0. On a later call the counts are
  // normally equal, as SetColumn has been forwarding, and the copy is skipped.
  if (tree_xml.GetColumns().size() < xml_.GetColumns().size()) {
    for (std::size_t index = 0; index < xml_.GetColumns().size(); ++index)
      tree_xml.SetColumn(static_cast<int>(index), xml_.GetColumns()[index]);
  }
  {
    // Keeps this binding's nesting count raised while the tree initializes; the block ends the
    // raise before any sorting or row building.
    AutoCounter raised(&xml_.GetNestingCounter());
    tree->SetStyleFlags(GetStyleFlags());
    tree->InitializeXML(nullptr);
  }
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    Sort();
  // Sort has already built the rows when it ran, so inserting without this test would show the top
  // level twice.
  if (GetItemCount() == 0)
    InsertChildRows(win::TVI_ROOT, 0);
  return true;
}

// The row's parameter is read back as Talvora::ListItem*, the exact type the item's constructor
// stored, and only then cast down. Reading it directly as the derived type could give a wrong
// address. A row outside 0 to count - 1 gives null.
XMLTreeListItem* XMLTreeListControl::GetRowData(int row) {
  if (row < 0 || row >= GetItemCount())
    return nullptr;
  return dynamic_cast<XMLTreeListItem*>(
      reinterpret_cast<Talvora::ListItem*>(CListCtrl::GetItemData(row)));
}

Talvora::ListItem* XMLTreeListControl::GetItemData(int row) {
  return GetRowData(row);
}

std::string XMLTreeListControl::GetItemText(int row) {
  XMLTreeListItem* data = GetRowData(row);
  return data ? data->Data().GetName() : std::string();
}

// Only the tree is sorted; the rows are rebuilt from its new order, so row and item numbering
// still agree.
void XMLTreeListControl::Sort() {
  if (XMLTreeControl* tree = GetTree())
    tree->SortChildren(win::TVI_ROOT, false);
  RebuildRows();
}

// The caller receives ownership through release, while the tree is given the same pointer, so list
// and tree share one image list. It must outlive its use by both.
mfc::CImageList* XMLTreeListControl::CreateImageList(int kind) {
  if (kind != win::LVSIL_SMALL)
    return nullptr;
  auto images = std::make_unique<XMLImageList>(16, 17);
  if (!images->Create())
    return nullptr;
  if (XMLTreeControl* tree = GetTree())
    tree->InitializeXML(images.get());
  return images.release();
}

XMLImageList* XMLTreeListControl::GetSmallImages() const {
  return dynamic_cast<XMLImageList*>(GetHeldImageList(win::LVSIL_SMALL));
}

bool XMLTreeListControl::DeleteAllItems() {
  const bool deleted = TreeListControl::DeleteAllItems();
  if (XMLTreeControl* tree = GetTree())
    tree->DeleteAllItems();
  return deleted;
}

bool XMLTreeListControl::HasPendingOperation() const {
  XMLTreeControl* tree = GetTree();
  return GetPendingOperation() != kNone || (tree && tree->HasPendingOperation());
}

// Adds rows for direct children only; deeper levels need a call of their own. The row number
// advances only after a successful insertion, so there are no gaps: starting at row 4, if the
// second of three children gets no row, the others take rows 4 and 5.
void XMLTreeListControl::InsertChildRows(win::HTREEITEM item, int row) {
  XMLTreeControl* tree = GetTree();
  if (!tree)
    return;
  const win::DWORD flags = GetStyleFlags();
  const bool icons = (flags & talvora_style::kIcons) != 0;
  const std::vector<std::string>& names = xml_.GetColumnElementNames();
  const int columns = TalvoraListControl::GetColumnCount();
  SetRedraw(false);
  int at = row;
  for (win::HTREEITEM child = tree->GetChildItem(item); child;
       child = tree->GetNextSiblingItem(child)) {
    XMLTreeItem* tree_item = tree->GetXMLData(child);
    if (!tree_item)
      continue;
    auto data = std::make_unique<XMLTreeListItem>(tree_item);
    // A column beyond the known element names asks for the value of an empty name instead of
    // reading past the vector.
    auto value = [&](int column) {
      const auto index = static_cast<std::size_t>(column);
      return tree_item->Data().GetValue(index < names.size() ? names[index] : std::string());
    };
    // The text must stay alive until InsertItem returns, because the native structure points into
    // it. Its length includes the terminator: "abc" gives 4.
    std::string text = value(0);
    win::LVITEM native = data->Item();
    native.mask |= win::LVIF_TEXT | win::LVIF_PARAM;
    native.iItem = at;
    native.iSubItem = 0;
    native.pszText = text.data();
    native.cchTextMax = static_cast<int>(text.size()) + 1;
    if (icons && tree_item->GetImage(0) >= 0) {
      native.mask |= win::LVIF_IMAGE;
      native.iImage = tree_item->GetImage(0);
    }
    // Until this succeeds the unique_ptr owns the row data, so a failed insertion frees it on the
    // way to the next child.
    const int inserted = CListCtrl::InsertItem(&native);
    if (inserted < 0)
      continue;
    // The row owns its data now.
    data.release();
    ++at;
    for (int column = 1; column < columns; ++column) {
      SetItemText(inserted, column, value(column).c_str());
      if (icons && (flags & talvora_style::kColumnIcons) && tree_item->GetImage(column) >= 0)
        TalvoraListControl::SetCellImage(inserted, column, tree_item->GetImage(column));
    }
  }
  SetRedraw(true);
}

// The busy state covers only the tree's work and ends before rows are rebuilt. Writing changes no
// items, so it stops there. After reading, a collapsed or invisible item needs no rebuild since
// its children have no rows.
void XMLTreeListControl::Serialize(XMLArchive& archive,
                                   const std::string& path,
                                   bool parent_data_only,
                                   bool selected_only,
                                   bool recurse,
                                   int format,
                                   int colours,
                                   const std::set<std::string>* filter) {
  XMLTreeControl* tree = GetTree();
  if (!tree)
    return;
  {
    BusyGuard busy(this);
    Invalidate();
    tree->Serialize(archive, path, parent_data_only, selected_only, recurse, format, colours,
                    filter);
  }
  if (!archive.IsLoading())
    return;
  // A Set into a visible, expanded item shows its new rows at once.
  const win::HTREEITEM item = tree->FindItem(path);
  if (path.empty() || (item && RowOfItem(item) >= 0 && IsItemExpanded(item)))
    RebuildRows();
}

void XMLTreeListControl::OnTreeKey(int key) {
  if ((key == win::VK_RETURN || key == win::VK_F2) && !IsEditing())
    BeginEditSelected();
}

bool XMLTreeListControl::IsRowChecked(int row) {
  XMLTreeListItem* data = GetRowData(row);
  return data && data->IsSelected();
}

// Writes the check state through the tree, which is where IsRowChecked reads it back by way of the
// row data. Rows without a tree item are left alone.
void XMLTreeListControl::SetRowSelected(int row, bool selected) {
  XMLTreeListItem* data = GetRowData(row);
  XMLTreeControl* tree = GetTree();
  if (!data || !tree || !data->GetTreeItem())
    return;
  tree->SetItemCheck(data->GetTreeItem()->Item().hItem,
                     selected ? check_state::kChecked : check_state::kUnchecked, true);
}

std::string XMLTreeListControl::GetParentPath(int row) {
  XMLTreeControl* tree = GetTree();
  const win::HTREEITEM item = ItemAtRow(row);
  return tree && item ? tree->GetParentPath(item) : std::string();
}

// A row without data answers false, but a row whose data has no tree item answers true, because
// IsLeaf is false for it.
bool XMLTreeListControl::HasSubTree(int row) {
  XMLTreeListItem* data = GetRowData(row);
  return data && !data->IsLeaf();
}

void XMLTreeListControl::ShowItems(const std::string& element_name,
                                   const std::string& value,
                                   bool hide) {
  if (XMLTreeControl* tree = GetTree()) {
    // The tree holds the items, so it holds back those that arrive later too.
    tree->GetXMLControl().GetHiddenItemFilters() = xml_.GetHiddenItemFilters();
    tree->ShowItems(element_name, value, hide);
  }
  RebuildRows();
}

bool XMLTreeListControl::EnsureCellVisible(int row) {
  XMLTreeControl* tree = GetTree();
  const win::HTREEITEM item = ItemAtRow(row);
  return tree && item && tree->EnsureVisible(item);
}

// Combines the tree's horizontal extent with the row's vertical one: a tree rectangle from 20 to
// 90 across and a row from 28 to 42 down give (20, 28, 90, 42). On failure the caller's rectangle
// is not written.
bool XMLTreeListControl::GetCellRect(int row, win::RECT* rect, bool label) const {
  XMLTreeControl* tree = GetTree();
  const win::HTREEITEM item = ItemAtRow(row);
  win::RECT tree_rect{};
  win::RECT row_rect{};
  if (!tree || !item || !tree->GetItemRect(item, &tree_rect, label) ||
      !GetItemRect(row, &row_rect, win::LVIR_BOUNDS))
    return false;
  *rect = win::RECT{tree_rect.left, row_rect.top, tree_rect.right, row_rect.bottom};
  return true;
}

std::string XMLTreeListControl::GetCellText(int row, int column) const {
  if (column != 0)
    return CListCtrl::GetItemText(row, column);
  XMLTreeControl* tree = GetTree();
  const win::HTREEITEM item = ItemAtRow(row);
  XMLTreeItem* data = tree && item ? tree->GetXMLData(item) : nullptr;
  return data ? data->GetText() : std::string();
}

// For column 0 the tree item is found first, so without one the row's text stays unchanged too.
void XMLTreeListControl::SetCellText(int row, int column, const std::string& text) {
  if (column == 0) {
    XMLTreeControl* tree = GetTree();
    const win::HTREEITEM item = ItemAtRow(row);
    if (!tree || !item)
      return;
    tree->SetCellText(item, 0, text);
  }
  SetItemText(row, column, text.c_str());
}

bool XMLTreeListControl::CommitEdit(int row, int column, const std::optional<std::string>& text) {
  // The item is looked up before the commit, while the row number still surely refers to the
  // edited item.
  const win::HTREEITEM item = ItemAtRow(row);
  const bool committed = xml_.CommitEdit(row, column, text);
  XMLTreeControl* tree = GetTree();
  if (committed && tree && item && (GetStyleFlags() & talvora_style::kFillsItself)) {
    // The item and its direct children are marked as not loaded before the refresh, so the order
    // matters. A top-level item has no parent, and the root is refreshed instead.
    tree->SetChildrenLoaded(item, false);
    for (win::HTREEITEM child = tree->GetChildItem(item); child;
         child = tree->GetNextSiblingItem(child))
      tree->SetChildrenLoaded(child, false);
    const win::HTREEITEM parent = tree->GetParentItem(item);
    tree->Refresh(parent ? parent : win::TVI_ROOT);
  }
  return committed;
}

// Fails for another kind of combo box or a column outside the binding's set; with three columns, 0
// to 2 are accepted.
bool XMLTreeListControl::FillCombo(int row, int column, mfc::CComboBox& combo) {
  auto* editor = dynamic_cast<XMLComboControl*>(&combo);
  const auto& columns = xml_.GetColumns();
  if (!editor || column < 0 || column >= static_cast<int>(columns.size()))
    return false;
  const bool icons = talvora_style::ShowsIcons(GetStyleFlags(), column);
  return editor->FillAsEditorOf(xml_, columns[static_cast<std::size_t>(column)],
                                icons ? GetSmallImages() : nullptr, GetParentPath(row),
                                GetItemText(row));
}

win::LRESULT XMLTreeListControl::WindowProc(win::UINT message,
                                            win::WPARAM wparam,
                                            win::LPARAM lparam) {
  if (message == talvora_message::kCellsChanged) {
    // The tree updated an item's cells: the row's other cells follow.
    const auto column = static_cast<int>(wparam);
    const int row = RowOfItem(reinterpret_cast<win::HTREEITEM>(lparam));
    // Column 0 is skipped because the tree window shows it, and an item that is not visible has
    // row -1 and so no cells to update.
    if (row >= 0 && column > 0)
      xml_.UpdateItemCells(row, column, GetRowData(row));
    return 0;
  }
  if (message == win::WM_SETFOCUS || message == win::WM_KILLFOCUS) {
    // The base handles the focus change first, so the handler is told once the control's own state
    // is up to date; the base's result is kept for the return.
    const win::LRESULT result = Editing::WindowProc(message, wparam, lparam);
    if (XMLControl::EventHandler* handler = xml_.GetEventHandler())
      handler->FocusEvent(message == win::WM_SETFOCUS);
    return result;
  }
  return Editing::WindowProc(message, wparam, lparam);
}
