/*
 * Keeps a checked report list in step with an XML archive, in both directions. SerializeItems
 * stores the settings of one pass in pass_, and the methods that read, match and write single
 * items take them from there, so they work only within a pass. A shown row carries its XMLListItem
 * as the native parameter, which sorting casts back. A hidden item lives in the binding's holder
 * instead, so hiding or showing an item also changes its owner. State changes reported by the list
 * view go through OnItemChanged to the binding's events.
 */
#include "controls/list/xml_list_control.h"

#include <cstdlib>
#include <utility>

#include "controls/combo/xml_combo_control.h"
#include "controls/window/control_messages.h"
#include "controls/xml/event_handler.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "platform/ui/input.h"
#include "platform/win/error.h"
#include "platform/win/window.h"
#include "shared/errors/string_utility.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr std::int32_t kInsertFailed = 1;
constexpr win::UINT kCheckedImage = 2;

// The state image index sits in bits 12 to 15: a state of 0x2000 shifts down to 2, the checked
// image. Index 1 (box empty) and index 0 (no box) both count as unchecked.
bool IsCheckedState(win::UINT state) {
  return ((state & win::LVIS_STATEIMAGEMASK) >> 12) == kCheckedImage;
}

// The parameter must hold a Talvora::ListItem pointer, because reinterpret_cast does not adjust
// addresses between base and derived class. A row object of another type comes back as null.
XMLListItem* ItemOfParameter(win::LPARAM parameter) {
  return dynamic_cast<XMLListItem*>(reinterpret_cast<Talvora::ListItem*>(parameter));
}

// A number as _atoi64 reads it: white space, a sign, decimal digits; 0 without digits.
long long NumberOf(const std::string& text) {
  // Reading stops at the first character that is no digit, so "12 kg" gives 12. A number out of
  // range becomes the nearest limit of long long.
  return std::strtoll(text.c_str(), nullptr, 10);
}

template <class T>
int Compare(const T& first, const T& second) {
  // Needs only operator<, so it serves strings, numbers and row parameters alike, and unlike a
  // subtraction it cannot overflow.
  return first < second ? -1 : (second < first ? 1 : 0);
}

}  // namespace

int XMLListBinding::GetColumnCount() const {
  return GetWindow()->TalvoraListControl::GetColumnCount();
}

void XMLListBinding::ChangeColumn(int index, const XMLListColumn& column) {
  column.ApplyTo(*GetWindow(), index, false);
}

void XMLListBinding::AppendColumn(int index, const XMLListColumn& column) {
  column.ApplyTo(*GetWindow(), index, true);
}

XMLListControl::XMLListControl() : Editing(0, 0), xml_(this) {}

// Members are destroyed after this body, so xml_ still exists while the window goes down.
XMLListControl::~XMLListControl() {
  // The rows' data objects go while this object can still delete them.
  DestroyWindow();
}

bool XMLListControl::IsWindowAlive() const {
  return win::IsWindow(m_hWnd);
}

std::string XMLListControl::GetItemText(int index) {
  XMLListItem* item = GetItemObject(index);
  return item ? item->Data().GetName() : std::string();
}

// The key is the sort column's sort element, else its element; without either it is the title or
// the name, as the style flags say. With keys "10" and "9", a text sort puts "10" first and a
// value sort puts "9" first.
int XMLListControl::CompareItems(win::LPARAM a, win::LPARAM b) {
  XMLListItem* first = ItemOfParameter(a);
  XMLListItem* second = ItemOfParameter(b);
  if (!first || !second)
    return 0;
  const auto& columns = xml_.GetColumns();
  const int sort_column = GetSortColumn();
  const XMLListColumn* column = sort_column >= 0 && sort_column < static_cast<int>(columns.size())
                                    ? &columns[static_cast<std::size_t>(sort_column)]
                                    : nullptr;
  std::string key;
  if (column)
    key = column->GetSortElement().empty() ? column->GetElement() : column->GetSortElement();
  auto key_of = [&](const XMLListItem& item) {
    if (!key.empty())
      return item.Data().GetValue(key);
    return GetStyleFlags() & talvora_style::kSortByTitle ? item.Data().GetTitle()
                                                         : item.Data().GetName();
  };
  const std::string first_key = key_of(*first);
  const std::string second_key = key_of(*second);
  const int sort_type = column ? column->GetSortType() : XMLListColumn::kSortText;
  int order = 0;
  if (sort_type == XMLListColumn::kSortText)
    order = Compare(StringUtility::ToLower(first_key), StringUtility::ToLower(second_key));
  else if (sort_type == XMLListColumn::kSortValue)
    order = Compare(NumberOf(first_key), NumberOf(second_key));
  // Equal keys, and sort types other than the two above, fall back to the parameters, which are
  // the objects' addresses. Two different rows therefore do not compare as equal.
  if (order == 0)
    order = Compare(a, b);
  // Descending order reverses the whole result, the tie-break included.
  return IsAscending() ? order : -order;
}

mfc::CImageList* XMLListControl::CreateImageList(int kind) {
  if (kind != win::LVSIL_NORMAL && kind != win::LVSIL_SMALL)
    return nullptr;
  auto images = std::make_unique<XMLImageList>(kind == win::LVSIL_NORMAL);
  // On success the caller receives a bare pointer and this function no longer owns the list; if
  // Create fails, the unique_ptr deletes it.
  return images->Create() ? images.release() : nullptr;
}

XMLImageList* XMLListControl::GetSmallImages() const {
  return dynamic_cast<XMLImageList*>(GetHeldImageList(win::LVSIL_SMALL));
}

void XMLListControl::Clear() {
  BusyGuard busy(this);
  Scroll(win::SIZE{-GetScrollPos(win::SB_HORZ), -GetScrollPos(win::SB_VERT)});
  win::RECT client{};
  GetClientRect(&client);
  OnSize(client.right - client.left);
  DeleteAllItems();
  SetFilled(false);
  xml_.GetHiddenItems().Data().DeleteChildren(true);
  if (xml_.GetIconFormat() != XMLControl::XMLControlBase::kFormatIndex) {
    if (XMLImageList* images = GetSmallImages())
      images->Reset();
  }
}

bool XMLListControl::InitializeControl() {
  // InsertItem's callers give up their item once the row is in, which relies on rows owning their
  // data.
  SetStyleFlags(GetStyleFlags() | talvora_style::kOwnsItemData);
  InitializeChecked(nullptr, nullptr, nullptr);
  // The default column goes into both the list view and the binding at index 0, so that the two
  // agree on the columns.
  if (xml_.GetColumns().empty()) {
    XMLListColumn column;
    CListCtrl::InsertColumn(0, &column.Column());
    xml_.SetColumn(0, column);
  }
  if (GetStyleFlags() & talvora_style::kSortAfterFill) {
    // With either style set, the list view would order rows by their text on insertion. Clearing
    // both leaves the order to CompareItems.
    ModifyStyle(win::LVS_SORTASCENDING | win::LVS_SORTDESCENDING, 0);
    Sort();
  }
  return true;
}

// Ownership moves only on success: after true the caller must release its pointer, after false it
// still owns the item and `index` is unchanged.
bool XMLListControl::InsertItem(XMLListItem* item, int& index) {
  const std::vector<std::string>& names = xml_.GetColumnElementNames();
  // A local copy, since pszText needs a writable buffer that lives until the insertion is done.
  std::string text = item->Data().GetValue(names.empty() ? std::string() : names[0]);
  // Filling in a copy leaves the item's own native values untouched.
  win::LVITEM native = item->Item();
  native.mask |= win::LVIF_TEXT | win::LVIF_PARAM;
  native.iItem = index;
  native.iSubItem = 0;
  native.pszText = text.data();
  native.cchTextMax = static_cast<int>(text.size()) + 1;
  // The cast to the base class comes first, so that ItemOfParameter gets back exactly the pointer
  // type it expects.
  native.lParam = reinterpret_cast<win::LPARAM>(static_cast<Talvora::ListItem*>(item));
  // The returned position may differ from the one asked for, as when `index` lies past the end, so
  // the calls below use `at`.
  const int at = CListCtrl::InsertItem(&native);
  if (at < 0)
    return false;
  ++index;
  if (item->IsChecked())
    SetRowCheck(at, true);
  const bool column_icons =
      (GetStyleFlags() & talvora_style::kIcons) && (GetStyleFlags() & talvora_style::kColumnIcons);
  // Column 0 got its text with the insertion. The list view may have more columns than there are
  // element names, hence the bounds check.
  for (int column = 1; column < TalvoraListControl::GetColumnCount(); ++column) {
    const auto at_name = static_cast<std::size_t>(column);
    SetItemText(
        at, column,
        item->Data().GetValue(at_name < names.size() ? names[at_name] : std::string()).c_str());
    if (column_icons && item->GetImage(column) >= 0)
      SetCellImage(at, column, item->GetImage(column));
  }
  return true;
}

void XMLListControl::SerializeItems(XMLArchive& archive,
                                    const std::string& item_name,
                                    bool checked_only,
                                    int format,
                                    int colours,
                                    const std::set<std::string>* filter) {
  // Replacing the whole struct also resets merging and refill from the pass before. The count
  // starts at the present number of rows, so new items are appended. The archive and filter
  // pointers are borrowed and hold only during this call.
  pass_ = Pass{&archive, filter, GetSmallImages(), colours, format, GetItemCount(),
               false,    false,  checked_only};
  if (pass_.images)
    pass_.images->BeginSerialize(archive.IsLoading());
  if (!item_name.empty()) {
    const int index = FindItem(item_name);
    if (index < 0)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_PARAMETER);
    SerializeItemAt(index);
    return;
  }
  if (!archive.IsLoading()) {
    XMLArchive::KeepSameNamed items(archive);
    for (int index = 0; index < GetItemCount(); ++index)
      SerializeItemAt(index);
    return;
  }
  auto& held = xml_.GetHiddenItems().Data();
  // Merging needs something to merge with. When list and holder start out empty, each item read is
  // added without a search, so two items of one name stay two items; otherwise the second would be
  // merged into the first.
  pass_.merging = (GetStyleFlags() & talvora_style::kFillsItself) &&
                  (GetItemCount() > 0 || !held.GetChildren().empty());
  // A refill marks and sweeps: all items lose their current mark, ReadItem sets it on those it
  // meets, and the rest are removed. With A, B and C present and A, C and D delivered, D is added
  // and B goes.
  pass_.refill = pass_.merging && GetPendingOperation() == kRefill;
  if (pass_.refill) {
    for (int index = 0; index < GetItemCount(); ++index) {
      if (XMLListItem* item = GetItemObject(index))
        item->Data().SetCurrent(false);
    }
    for (const auto& item : held.GetChildren())
      item->Data().SetCurrent(false);
  }
  {
    BusyGuard busy(this);
    const std::string element = xml_.GetItemElementName();
    // Reading ends at the first element with another name. ReadItem has to consume one element per
    // call, or this loop would not end.
    while (!element.empty() && archive.CurrentName() == element)
      SerializeItemAt(-1);
  }
  if (pass_.refill) {
    // Counting down keeps the indices still to be visited valid, since a deletion shifts only the
    // rows behind it.
    for (int index = GetItemCount() - 1; index >= 0; --index) {
      XMLListItem* item = GetItemObject(index);
      if (item && !item->Data().IsCurrent())
        DeleteItem(index);
    }
    // The decrement sits in the test because the index is unsigned: a size of 3 visits 2, 1 and 0,
    // and a size of 0 visits nothing.
    for (std::size_t at = held.GetChildren().size(); at-- > 0;) {
      // The returned pointer is dropped, which destroys the item.
      if (!held.GetChildren()[at]->Data().IsCurrent())
        held.ReleaseChild(at);
    }
  }
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    Sort();
  // Comes after the sort, so that row 0 is the row that ends up on top.
  if (GetFirstSelectedRow() < 0 && GetItemCount() > 0)
    HighlightRow(0);
}

void XMLListControl::SerializeItemAt(int index) {
  if (index < 0)
    ReadItem();
  else
    WriteItem(index);
}

// Held items are searched first and win over a row of the same name. The result stays owned by the
// holder or the row.
XMLListItem* XMLListControl::FindMergeTarget(const std::string& name, int& index) {
  index = -1;
  for (const auto& held : xml_.GetHiddenItems().Data().GetChildren()) {
    if (StringUtility::CompareNoCase(held->Data().GetName(), name) == 0)
      return held.get();
  }
  index = FindItem(name);
  return index >= 0 ? GetItemObject(index) : nullptr;
}

void XMLListControl::ReadItem() {
  XMLArchive& archive = *pass_.archive;
  const std::string element = xml_.GetItemElementName();
  // The scope spans the whole function, so the element is left on each return and also on a throw.
  XMLArchive::ElementScope scope(archive, element);
  auto item = std::make_unique<XMLListItem>();
  item->Data().SerializeItem(archive, pass_.format, pass_.colours, pass_.filter, pass_.images,
                             &xml_.GetColumnElementNames());
  // Decided from the content just read, so it has to follow SerializeItem. It chooses between
  // holder and list for a new item only; a match stays where it is.
  item->Data().SetHidden(xml_.IsHidden(item->Data()));
  int row = -1;
  XMLListItem* found = pass_.merging ? FindMergeTarget(item->Data().GetName(), row) : nullptr;
  if (found) {
    // Outside a refill a checked item adds its check mark, but an unchecked one does not take a
    // mark away. During a refill the check boxes stay as they are.
    if (!pass_.refill && item->IsChecked()) {
      if (row >= 0)
        SetRowCheck(row, true);
      found->SetChecked(true);
    }
    found->TakeContentOf(*item);
    found->Data().SetCurrent(true);
    // A held item has row -1 and no cells to update.
    if (row >= 0)
      xml_.UpdateItemCells(row, -1, found);
    return;
  }
  item->Data().SetCurrent(true);
  if (item->Data().IsHidden()) {
    xml_.GetHiddenItems().Data().AddChild(std::move(item));
    return;
  }
  // Advances pass_.count, so the next new item lands behind this one. Until the release below the
  // unique_ptr owns the item, and the throw deletes it.
  if (!InsertItem(item.get(), pass_.count))
    throw XMLArchiveException(kInsertFailed, &archive, win::ERROR_NOT_ENOUGH_MEMORY);
  // The row owns the item now, through its data.
  item.release();
}

void XMLListControl::WriteItem(int index) {
  XMLListItem* item = GetItemObject(index);
  if (!item)
    return;
  // Fetches the row's live state first, because the check box may have changed since the item was
  // stored and IsChecked below reads the item.
  item->Item().state = GetItemState(index, ~0u);
  // Tested before the element is opened, so a skipped row leaves no empty element behind.
  if (pass_.checked_only && !item->IsChecked())
    return;
  XMLArchive::ElementScope scope(*pass_.archive, xml_.GetItemElementName());
  item->Data().SerializeItem(*pass_.archive, pass_.format, pass_.colours, pass_.filter,
                             pass_.images, &xml_.GetColumnElementNames());
}

// Both filters must hold when both are set: of two highlighted rows with one checked, the count is
// 1.
int XMLListControl::CountItems(int index, bool hilited_only, bool checked_only) {
  auto qualifies = [&](int row) {
    return (!hilited_only || (GetItemState(row, win::LVIS_SELECTED) & win::LVIS_SELECTED)) &&
           (!checked_only || IsRowChecked(row));
  };
  if (index >= 0)
    return qualifies(index) ? 1 : 0;
  if (!hilited_only && !checked_only)
    return GetItemCount();
  int count = 0;
  for (int row = 0; row < GetItemCount(); ++row)
    count += qualifies(row) ? 1 : 0;
  return count;
}

// An index outside the rows or an object of another type gives null, so callers must test. The
// pointer is valid only as long as the row exists.
XMLListItem* XMLListControl::GetItemObject(int index) {
  if (index < 0 || index >= GetItemCount())
    return nullptr;
  return dynamic_cast<XMLListItem*>(GetItemData(index));
}

void XMLListControl::SetCellText(int index, int column, const std::string& text) {
  SetItemText(index, column, text.c_str());
}

std::string XMLListControl::GetCellText(int index, int column) const {
  // GetItemText of this class returns the item's name, so the cell's text needs the qualified
  // call.
  return CListCtrl::GetItemText(index, column);
}

void XMLListControl::ShowItems(const std::string& element_name,
                               const std::string& value,
                               bool hide) {
  BusyGuard busy(this);
  auto& held = xml_.GetHiddenItems().Data();
  if (hide) {
    // The index moves on only when a row stays, since after a deletion the next row takes the same
    // index.
    for (int index = 0; index < GetItemCount();) {
      XMLListItem* item = GetItemObject(index);
      if (!item || item->Data().GetValue(element_name) != value) {
        ++index;
        continue;
      }
      // Deleting the row destroys its object, so the content is copied for the holder beforehand.
      auto copy = std::make_unique<XMLListItem>(*item);
      copy->Data().SetHidden(true);
      DeleteItem(index);
      held.AddChild(std::move(copy));
    }
    return;
  }
  for (std::size_t at = 0; at < held.GetChildren().size();) {
    if (held.GetChildren()[at]->Data().GetValue(element_name) != value) {
      ++at;
      continue;
    }
    std::unique_ptr<XMLListItem> item = held.ReleaseChild(at);
    item->Data().SetHidden(false);
    // Shown items are appended; the sort below then moves them into place. Hiding returns earlier
    // without sorting, as removing rows does not disturb the order.
    int end = GetItemCount();
    if (InsertItem(item.get(), end))
      item.release();
  }
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    Sort();
}

// A negative item index is no single row, so no event can name it. The exclusive or keeps only the
// bits that flipped, and highlighting and check mark are reported separately. A state image going
// from 0 to 1 fires nothing, while 1 to 2 fires a checked event.
void XMLListControl::OnItemChanged(const win::NMLISTVIEW& change) {
  if (change.iItem < 0 || !(change.uChanged & win::LVIF_STATE))
    return;
  if ((change.uOldState ^ change.uNewState) & win::LVIS_SELECTED)
    xml_.FireHilitedEvent(change.iItem, (change.uNewState & win::LVIS_SELECTED) != 0);
  const bool was_checked = IsCheckedState(change.uOldState);
  const bool checked = IsCheckedState(change.uNewState);
  if (was_checked != checked)
    xml_.FireSelectedEvent(change.iItem, checked);
}

bool XMLListControl::CommitEdit(int item, int column, const std::optional<std::string>& text) {
  const bool committed = xml_.CommitEdit(item, column, text);
  if (committed && (GetStyleFlags() & talvora_style::kFillsItself))
    Reload();
  return committed;
}

bool XMLListControl::FillCombo(int item, int column, mfc::CComboBox& combo) {
  auto* editor = dynamic_cast<XMLComboControl*>(&combo);
  const auto& columns = xml_.GetColumns();
  // Only an XMLComboControl can be filled from a column, and the column must exist in the binding.
  if (!editor || column < 0 || column >= static_cast<int>(columns.size()))
    return false;
  const bool icons = talvora_style::ShowsIcons(GetStyleFlags(), column);
  XMLListItem* object = GetItemObject(item);
  return editor->FillAsEditorOf(xml_, columns[static_cast<std::size_t>(column)],
                                icons ? GetSmallImages() : nullptr, std::string(),
                                object ? object->Data().GetName() : std::string());
}

void XMLListControl::RaiseEditEvent(int item, int column) {
  CommitEdit(item, column, std::nullopt);
}

bool XMLListControl::GetCellRect(int index, win::RECT* rect, bool label) const {
  return GetItemRect(index, rect, label ? win::LVIR_LABEL : win::LVIR_BOUNDS);
}

int XMLListControl::GetEditColumnWidth(int column) const {
  // Without a header control there is no column width to ask for, so the cell takes the whole
  // client width.
  if (GetHeaderCtrl())
    return GetColumnWidth(column);
  win::RECT client{};
  GetClientRect(&client);
  return client.right - client.left;
}

win::LRESULT XMLListControl::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message != win::WM_SETFOCUS && message != win::WM_KILLFOCUS)
    return Editing::WindowProc(message, wparam, lparam);
  // The base class handles the focus change before the event handler hears of it, and its result
  // is what the caller gets.
  const win::LRESULT result = Editing::WindowProc(message, wparam, lparam);
  if (XMLControl::EventHandler* handler = xml_.GetEventHandler())
    handler->FocusEvent(message == win::WM_SETFOCUS);
  return result;
}

bool XMLListControl::OnChildNotify(win::UINT message,
                                   win::WPARAM wparam,
                                   win::LPARAM lparam,
                                   win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  // The message is tested first, because lparam points to a notification header only for
  // WM_NOTIFY.
  if (message == win::WM_NOTIFY && header->code == win::LVN_ITEMCHANGED) {
    OnItemChanged(*reinterpret_cast<const win::NMLISTVIEW*>(lparam));
    *result = 0;
    return true;
  }
  return Editing::OnChildNotify(message, wparam, lparam, result);
}
