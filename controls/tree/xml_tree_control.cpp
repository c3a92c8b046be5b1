/*
 * Fills a tree from XML answers and writes it back as XML, keeping shown items in the tree window
 * and filtered-out ones in hidden lists held by their parent's data. FillChildren sends a request
 * through RequestChildren, and Serialize reads the answer with the recursive ReadChildren,
 * ReadItem and ReadSubTree; storing goes from Serialize to WriteChildren and WriteItem. These
 * share pass_, merge_mode_ and merge_index_, so Serialize must set the first two before any of
 * them runs. The pending operation and fill_selected_only_ decide whether an answer may change
 * checks or delete items it does not name.
 */
#include "controls/tree/xml_tree_control.h"

#include <utility>
#include <vector>

#include "controls/combo/xml_combo_control.h"
#include "controls/window/control_messages.h"
#include "controls/xml/event_handler.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "platform/win/error.h"
#include "platform/win/window.h"
#include "shared/errors/string_utility.h"
#include "shared/process/message_pump.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace {

// Nesting of SetItemCheck across every tree of the process: only the outermost call reports.
int check_nesting = 0;

// The parameter must hold a TreeItem pointer, because the first cast is unchecked; the
// dynamic_cast then gives null for null or for an item of another class.
XMLTreeItem* ItemOfParameter(win::LPARAM parameter) {
  return dynamic_cast<XMLTreeItem*>(reinterpret_cast<TreeItem*>(parameter));
}

[[noreturn]] void RefuseItem(const XMLArchive& archive) {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                            win::ERROR_INVALID_PARAMETER);
}

}  // namespace

// A negative column, as ReadItem passes after a merge, updates the item without a message to the
// parent window.
void XMLTreeBinding::UpdateItemCells(win::HTREEITEM item, int column, XMLTreeItem* data) {
  TXMLControl::UpdateItemCells(item, column, data);
  if (column < 0)
    return;
  if (mfc::CWnd* parent = GetWindow()->GetParent())
    parent->SendMessage(talvora_message::kCellsChanged, static_cast<win::WPARAM>(column),
                        reinterpret_cast<win::LPARAM>(item));
}

XMLTreeControl::XMLTreeControl(win::DWORD style_flags) : Editing(style_flags, 0), xml_(this) {}

XMLTreeControl::~XMLTreeControl() {
  // The items' data objects go while this object can still delete them.
  DestroyWindow();
}

bool XMLTreeControl::IsWindowAlive() const {
  return win::IsWindow(m_hWnd);
}

bool XMLTreeControl::InitializeXML(mfc::CImageList* image_list) {
  // A list of another class leaves icon_images_ null, and the icon steps of reading and writing
  // are then skipped; a null argument leaves the member as it was.
  if (image_list)
    icon_images_ = dynamic_cast<XMLImageList*>(image_list);
  if (xml_.GetColumns().empty())
    xml_.SetColumn(0, XMLListColumn());
  if (!Initialize(image_list))
    return false;
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    SortChildren(win::TVI_ROOT, true);
  return true;
}

XMLTreeItem* XMLTreeControl::GetXMLData(win::HTREEITEM item) {
  return dynamic_cast<XMLTreeItem*>(GetData(item));
}

bool XMLTreeControl::IsLeaf(win::HTREEITEM item) {
  XMLTreeItem* data = GetXMLData(item);
  return data && data->IsLeaf();
}

// The root has no item data, so its mark is kept in root_loaded_. A leaf, or an item without XML
// data, counts as loaded because it has no children to fetch.
bool XMLTreeControl::AreChildrenLoaded(win::HTREEITEM item) {
  if (!item || item == win::TVI_ROOT)
    return root_loaded_;
  XMLTreeItem* data = GetXMLData(item);
  return !data || data->IsLeaf() || data->AreChildrenLoaded();
}

void XMLTreeControl::SetChildrenLoaded(win::HTREEITEM item, bool loaded) {
  if (!item || item == win::TVI_ROOT) {
    root_loaded_ = loaded;
    return;
  }
  if (XMLTreeItem* data = GetXMLData(item))
    data->SetChildrenLoaded(loaded);
}

bool XMLTreeControl::DeleteAllItems() {
  const bool deleted = Editing::DeleteAllItems();
  // The top level's hidden items are not in the window, so deleting the window's items does not
  // reach them.
  xml_.GetHiddenItems().Data().DeleteChildren(true);
  if (icon_images_ && xml_.GetIconFormat() != XMLControl::XMLControlBase::kFormatIndex)
    icon_images_->Reset();
  root_loaded_ = false;
  return deleted;
}

// Returns the Name held in the data, not the label that GetCellText returns. Merging compares
// these names, so a changed label does not affect which item is matched.
std::string XMLTreeControl::GetItemText(win::HTREEITEM item) {
  XMLTreeItem* data = GetXMLData(item);
  return data ? data->Data().GetName() : std::string();
}

// Compares without regard to case, so "Beta" follows "alpha" and "A" equals "a". With
// kBranchesFirst the kind decides before the text: a branch "zoo" comes before a leaf "abc". Items
// without XML data compare as equal.
int XMLTreeControl::CompareItems(win::LPARAM data1, win::LPARAM data2) {
  XMLTreeItem* first = ItemOfParameter(data1);
  XMLTreeItem* second = ItemOfParameter(data2);
  if (!first || !second)
    return 0;
  const win::DWORD flags = GetStyleFlags();
  if ((flags & talvora_style::kBranchesFirst) && first->IsLeaf() != second->IsLeaf())
    return first->IsLeaf() ? 1 : -1;
  const bool by_title = (flags & talvora_style::kSortByTitle) != 0;
  const std::string a =
      StringUtility::ToLower(by_title ? first->Data().GetTitle() : first->Data().GetName());
  const std::string b =
      StringUtility::ToLower(by_title ? second->Data().GetTitle() : second->Data().GetName());
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool XMLTreeControl::HasChildItems(win::HTREEITEM item) {
  if (!item || item == win::TVI_ROOT)
    return !IsEmpty();
  return GetChildItem(item) != nullptr;
}

mfc::CImageList* XMLTreeControl::CreateImageList() {
  auto images = std::make_unique<XMLImageList>(false);
  if (!images->Create())
    return nullptr;
  // The caller receives ownership through release(); icon_images_ only borrows the same list for
  // later reads and writes.
  icon_images_ = images.get();
  return images.release();
}

// Asks the translator for the children of one item and feeds the answer into this tree before
// returning. The root is sent as an empty ParentPath.
bool XMLTreeControl::RequestChildren(win::HTREEITEM item,
                                     bool selected_only,
                                     bool recurse,
                                     bool refresh) {
  const win::ComPtr<ITalvoraXML> translator(xml_.GetTranslator());
  const win::ComPtr<ITalvoraXML> receiver(xml_.GetReceiver());
  SOAPEnvelope request(xml_.GetGetMethodName(), xml_.GetNamespace());
  {
    // The inner scope ends the archive before BuildGetRequest works on the same envelope.
    XMLArchive archive(request.GetBody().GetMethodElement(), false, false);
    archive << XMLArchive::Tag(XMLControl::names::kParentPath)
            << (item == win::TVI_ROOT ? std::string() : GetItemPath(item));
    archive << XMLArchive::Tag(XMLControl::names::kSelectedOnly) << selected_only;
    archive << XMLArchive::Tag(XMLControl::names::kRecurse) << recurse;
    archive << XMLArchive::Tag(XMLControl::names::kRefresh) << refresh;
  }
  xml_.BuildGetRequest(request);
  // Serialize and ReadItem consult this flag while the answer is fed. The former value is put
  // back, rather than false, so that a fill started during another one does not change the outer
  // fill's mode.
  const bool was_selected_only = fill_selected_only_;
  fill_selected_only_ = selected_only;
  const bool answered = xml_.SendAndFeed(request, translator.Get(), receiver.Get());
  fill_selected_only_ = was_selected_only;
  return answered;
}

// Returns whether the item has shown children afterwards, not whether the request was answered.
// Without a translator or a receiver nothing is sent and the result is false.
bool XMLTreeControl::FillChildren(win::HTREEITEM item) {
  if (!xml_.GetTranslator() || !xml_.GetReceiver())
    return false;
  bool filled = RequestChildren(item, false, false, GetPendingOperation() == kRefresh);
  if (item == win::TVI_ROOT) {
    if (!filled)
      return HasChildItems(item);
    root_loaded_ = true;
    // The first request brought one level only. This second one asks for selected items at all
    // depths, and it is not a refresh, so it adds to the top level just read and deletes nothing.
    // The event below then depends on the second answer.
    if (!IsEmpty() && (GetStyleFlags() & talvora_style::kRemembersExpansion)) {
      // Work already posted to the window (the top level's check states) runs first; a quit
      // message ends the fill here.
      if (!PumpWaitingMessages())
        return HasChildItems(item);
      filled = RequestChildren(item, true, true, false);
    }
  } else {
    SetChildrenLoaded(item, true);
    if (GetChildItem(item)) {
      UpdateStateFromChildren(item);
    } else {
      // No shown child came, so the item is declared childless. A partial check would have no
      // child to account for it and becomes unchecked; the base class method is called directly so
      // that this correction neither fires a Selected event nor uses up user_toggle_.
      SetChildrenFlag(item, 0);
      if (XMLTreeItem* data = GetXMLData(item))
        data->DeclareChildren(0);
      if (GetItemCheck(item) == check_state::kPartial)
        CheckedTreeControl::SetItemCheck(item, check_state::kUnchecked, false);
    }
  }
  if (filled)
    xml_.FireEnumeratedEvent(item == win::TVI_ROOT ? nullptr : item);
  return HasChildItems(item);
}

// Checking an item can change other items through nested calls, and the counter lets the outermost
// call alone report. Checking a folder with three loaded files therefore fires one event, for the
// folder. The old state has to be read before the base class changes it.
void XMLTreeControl::SetItemCheck(win::HTREEITEM item, int state, bool with_children) {
  const int old_state = GetItemCheck(item);
  const bool outermost = ++check_nesting == 1;
  CheckedTreeControl::SetItemCheck(item, state, with_children);
  --check_nesting;
  // A change to partial is not reported, nor is a call that leaves the state as it was. A call
  // without with_children is reported only when ToggleCheck has marked it as the user's.
  if (outermost && (with_children || user_toggle_) &&
      (state == check_state::kChecked || state == check_state::kUnchecked) && state != old_state &&
      item != win::TVI_ROOT) {
    xml_.FireSelectedEvent(item, state == check_state::kChecked);
    user_toggle_ = false;
  }
}

// The mark must be set before the base class runs, since SetItemCheck reads it during the toggle.
void XMLTreeControl::ToggleCheck(CheckedTreeItem* data) {
  user_toggle_ = true;
  Editing::ToggleCheck(data);
}

XMLTreeControl::HiddenList& XMLTreeControl::HiddenOf(win::HTREEITEM item) {
  XMLTreeItem* data = item == win::TVI_ROOT ? nullptr : GetXMLData(item);
  return HiddenOf(data);
}

// A null item stands for the root, which has no item data; its hidden items are kept by xml_
// instead.
XMLTreeControl::HiddenList& XMLTreeControl::HiddenOf(XMLTreeItem* item) {
  return item ? item->Data() : xml_.GetHiddenItems().Data();
}

// With parent_data_only the pass covers the single item at `path`, written under its parent's path
// or read into that parent; otherwise it covers the children of `path`. An unknown path is refused
// in both directions, and so is the root when a single item is wanted.
void XMLTreeControl::Serialize(XMLArchive& archive,
                               const std::string& path,
                               bool parent_data_only,
                               bool selected_only,
                               bool recurse,
                               int format,
                               int colours,
                               const std::set<std::string>* filter) {
  const win::HTREEITEM item = FindItem(path);
  pass_ = Pass{&archive, filter, format, colours, selected_only, recurse};
  if (icon_images_)
    icon_images_->BeginSerialize(archive.IsLoading());
  if (!item)
    RefuseItem(archive);
  if (parent_data_only) {
    if (item == win::TVI_ROOT)
      RefuseItem(archive);
    win::HTREEITEM parent = GetParentItem(item);
    // For a top-level item GetParentItem gives null, while the calls below expect TVI_ROOT.
    if (!parent)
      parent = win::TVI_ROOT;
    if (archive.IsStoring())
      archive << XMLArchive::Tag(XMLControl::names::kParentPath) << GetItemPath(parent);
    BusyGuard busy(this);
    if (archive.IsLoading()) {
      // No index is built for a single item; with merge_index_ null, ReadItem looks for its match
      // with FindChild.
      merge_mode_ = (GetStyleFlags() & talvora_style::kFillsItself) != 0;
      ReadItem(parent, nullptr,
               parent != win::TVI_ROOT && GetItemCheck(parent) == check_state::kChecked);
    } else {
      WriteItem(item);
    }
  } else {
    if (archive.IsStoring())
      archive << XMLArchive::Tag(XMLControl::names::kParentPath) << GetItemPath(item);
    HiddenList& hidden = HiddenOf(item);
    // Merging needs a tree that fills itself and something already held at this level. Otherwise
    // items are appended without a lookup, as when 5,000 items are read into an empty tree;
    // reading the same 5,000 again then finds and keeps each one. The choice holds for the deeper
    // levels of the pass too.
    merge_mode_ = (GetStyleFlags() & talvora_style::kFillsItself) &&
                  (!hidden.GetChildren().empty() || GetChildItem(item));
    // A selected-only answer names just part of the level, so treating it as a refresh would
    // delete every unselected item.
    const bool refresh = archive.IsLoading() && merge_mode_ && !fill_selected_only_ &&
                         GetPendingOperation() == kRefresh;
    if (refresh) {
      // Everything held is marked stale, ReadItem marks what the answer names as current, and
      // DropNotCurrent removes the rest. If notes.txt is shown and the answer holds only late.txt,
      // late.txt is added and notes.txt goes.
      MarkNotCurrent(item);
      for (const auto& held : hidden.GetChildren())
        held->Data().SetCurrent(false);
    }
    {
      BusyGuard busy(this);
      if (archive.IsLoading())
        ReadChildren(item);
      else
        WriteChildren(item);
    }
    if (refresh)
      DropNotCurrent(item);
  }
  // Posted rather than sent, so check states are recomputed after this read has finished, when the
  // window next handles its messages.
  if (archive.IsLoading())
    PostMessage(talvora_message::kRecomputeChecks);
}

void XMLTreeControl::MarkNotCurrent(win::HTREEITEM item) {
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    if (XMLTreeItem* data = GetXMLData(child))
      data->Data().SetCurrent(false);
    MarkNotCurrent(child);
  }
}

// Looks only at the direct children of the item and its own hidden list. Stale items further down,
// below a child that was kept, are not removed by this call.
void XMLTreeControl::DropNotCurrent(win::HTREEITEM item) {
  for (win::HTREEITEM child = GetChildItem(item); child;) {
    // The next sibling is fetched first because the child's handle is no longer valid once it is
    // deleted.
    const win::HTREEITEM next = GetNextSiblingItem(child);
    XMLTreeItem* data = GetXMLData(child);
    if (data && !data->Data().IsCurrent())
      DeleteItem(child);
    child = next;
  }
  // The expand mark and the declared count must follow the deletions: with none left both become
  // 0. The root has neither.
  if (item != win::TVI_ROOT) {
    const int remaining = GetChildCount(item);
    SetChildrenFlag(item, remaining);
    if (XMLTreeItem* data = GetXMLData(item))
      data->DeclareChildren(remaining);
  }
  HiddenList& hidden = HiddenOf(item);
  // Runs from the end so that releasing an entry does not shift those still to be checked. With
  // three entries it visits 2, 1 and 0; with none the test fails at once. The released pointer is
  // discarded, which deletes the item.
  for (std::size_t at = hidden.GetChildren().size(); at-- > 0;) {
    if (!hidden.GetChildren()[at]->Data().IsCurrent())
      hidden.ReleaseChild(at);
  }
}

void XMLTreeControl::ReadChildren(win::HTREEITEM parent) {
  const bool parent_checked =
      parent != win::TVI_ROOT && GetItemCheck(parent) == check_state::kChecked;
  // Maps lower-case names to the shown children, so each item read is found by a lookup instead of
  // a search among its siblings. Of two shown children with the same name, emplace keeps the
  // first.
  std::unordered_map<std::string, win::HTREEITEM> index;
  if (merge_mode_) {
    for (win::HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
      index.emplace(StringUtility::ToLower(GetItemText(child)), child);
  }
  // The index is a local variable and reading a subtree enters this method again, so the outer
  // level's pointer must come back on both exits. Otherwise merge_index_ would point to a
  // destroyed map after an exception or a nested level.
  auto* const outer_index = std::exchange(merge_index_, merge_mode_ ? &index : nullptr);
  const std::string element = xml_.GetItemElementName();
  try {
    // Reading stops at the first element with another name. An empty element name reads nothing.
    while (!element.empty() && pass_.archive->CurrentName() == element)
      ReadItem(parent, nullptr, parent_checked);
  } catch (...) {
    merge_index_ = outer_index;
    throw;
  }
  merge_index_ = outer_index;
  // Sorting waits until the level is complete; deeper levels were sorted by their own ReadChildren
  // calls.
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    SortChildren(parent, false);
}

// Reads one item, then merges it into a matching one or adds it to the tree or to a hidden list. A
// non-null `holder` is a hidden parent: it has no handle, so `parent` is then null and must not be
// used for lookups.
void XMLTreeControl::ReadItem(win::HTREEITEM parent, XMLTreeItem* holder, bool parent_checked) {
  XMLArchive& archive = *pass_.archive;
  XMLArchive::ElementScope scope(archive, xml_.GetItemElementName());
  auto item = std::make_unique<XMLTreeItem>();
  item->Data().SerializeItem(archive, pass_.format, pass_.colours, pass_.filter, icon_images_,
                             &xml_.GetColumnElementNames());
  // This can be tested only after SerializeItem has read the item's own elements. Even an empty
  // SubTree makes the item a branch; without one it is a leaf.
  const bool has_sub_tree = archive.CurrentName() == XMLControl::names::kSubTree;
  // The check box follows the item's Enabled.
  item->SetEnabled(item->Data().IsEnabled());
  // A checked parent overrides an unselected state in the answer, so items loaded late under a
  // checked folder arrive checked.
  if (parent_checked)
    item->SetSelected(true);
  // Everything below a hidden item is hidden as well, whether or not it matches a filter itself.
  const bool hidden = holder != nullptr || xml_.IsHidden(item->Data());
  item->Data().SetHidden(hidden);
  item->SetLeaf(!has_sub_tree);
  // The real number is not known yet; 1 is enough to say that there may be children to fetch.
  if (has_sub_tree)
    item->DeclareChildren(1);
  HiddenList& hidden_list = holder ? holder->Data() : HiddenOf(parent);

  XMLTreeItem* existing = nullptr;
  win::HTREEITEM existing_handle = nullptr;
  if (merge_mode_) {
    const std::string name = StringUtility::ToLower(item->Data().GetName());
    // The hidden list is searched before the tree, so an item hidden earlier is updated where it
    // is and does not reappear.
    for (const auto& held : hidden_list.GetChildren()) {
      if (StringUtility::ToLower(held->Data().GetName()) == name) {
        existing = held.get();
        break;
      }
    }
    if (!existing && !holder) {
      if (merge_index_) {
        const auto found = merge_index_->find(name);
        existing_handle = found == merge_index_->end() ? nullptr : found->second;
      } else {
        existing_handle = FindChild(parent, item->Data().GetName());
      }
      existing = GetXMLData(existing_handle);
    }
    // A file "data" that has become a folder "data" is not the same item. The folder is added as
    // new, and in a refresh the old file stays marked as not current and is dropped.
    if (existing && existing->IsLeaf() != item->IsLeaf()) {
      existing = nullptr;
      existing_handle = nullptr;
    }
  }

  XMLTreeItem* kept = existing;
  win::HTREEITEM kept_handle = existing_handle;
  if (existing) {
    // The existing object takes the new content and keeps its tree handle, and with it its place,
    // expansion and loaded children.
    existing->TakeContentOf(*item);
    const int state = item->GetCheckState();
    // During a plain refresh the check in the tree wins over the one in the answer. Outside one,
    // or in a selected-only fill, the answer's check is applied to the item and its children, and
    // the parent's state is then worked out again. Equal states are skipped.
    if (existing_handle && (GetPendingOperation() == kNone || fill_selected_only_) &&
        existing->GetCheckState() != state) {
      SetItemCheck(existing_handle, state, true);
      if (parent != win::TVI_ROOT)
        UpdateStateFromChildren(parent);
    }
    existing->Data().SetCurrent(true);
    if (existing_handle)
      xml_.UpdateItemCells(existing_handle, -1, existing);
  } else {
    item->Data().SetCurrent(true);
    // The pointer is taken before ownership moves away, because ReadSubTree below still needs the
    // item.
    kept = item.get();
    if (hidden) {
      hidden_list.AddChild(std::move(item));
    } else {
      // The unique_ptr keeps the item until the insertion has succeeded, so the throw below frees
      // it.
      kept_handle = InsertItem(item.get(), win::TVI_LAST, parent);
      if (!kept_handle)
        throw XMLArchiveException(1, &archive, win::ERROR_NOT_ENOUGH_MEMORY);
      // A second item of the same name and kind in this answer then merges with this one instead
      // of being added twice.
      if (merge_index_)
        merge_index_->emplace(StringUtility::ToLower(item->Data().GetName()), kept_handle);
      // The tree owns the item now, through its data.
      item.release();
    }
  }
  if (has_sub_tree && pass_.recurse)
    ReadSubTree(kept, kept_handle);
}

// A shown item's children go through ReadChildren. A hidden item has no handle, so its children
// are read straight into its own hidden list, to any depth.
void XMLTreeControl::ReadSubTree(XMLTreeItem* item, win::HTREEITEM handle) {
  XMLArchive& archive = *pass_.archive;
  XMLArchive::ElementScope scope(archive, XMLControl::names::kSubTree);
  if (handle) {
    ReadChildren(handle);
    return;
  }
  const std::string element = xml_.GetItemElementName();
  while (!element.empty() && archive.CurrentName() == element)
    ReadItem(nullptr, item, false);
}

// Walks the tree window, so items in the hidden lists are not handed to WriteItem.
void XMLTreeControl::WriteChildren(win::HTREEITEM parent) {
  XMLArchive::KeepSameNamed items(*pass_.archive);
  for (win::HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
    WriteItem(child);
}

void XMLTreeControl::WriteItem(win::HTREEITEM item) {
  XMLTreeItem* data = GetXMLData(item);
  if (!data)
    return;
  const int state = data->GetCheckState();
  // In a recursive selected-only pass a partly checked branch is written too, since it leads to
  // checked items. If only C:\Docs is checked, C: is written as unselected with Docs inside it;
  // without recurse, C: is left out.
  if (pass_.selected_only && state != check_state::kChecked &&
      !(pass_.recurse && state != check_state::kUnchecked))
    return;
  XMLArchive& archive = *pass_.archive;
  XMLArchive::ElementScope scope(archive, xml_.GetItemElementName());
  data->Data().SerializeItem(archive, pass_.format, pass_.colours, pass_.filter, icon_images_,
                             &xml_.GetColumnElementNames());
  // A branch gets a SubTree element even when its children are not written, because ReadItem tells
  // branches from leaves by that element.
  if (data->IsLeaf())
    return;
  XMLArchive::ElementScope sub_tree(archive, XMLControl::names::kSubTree);
  if (pass_.recurse)
    WriteChildren(item);
}

// Counts the item itself with parent_data_only, otherwise what lies below it. With hilited_only
// the selected item alone is considered, so the result is 0 or 1.
int XMLTreeControl::CountItems(win::HTREEITEM item,
                               bool parent_data_only,
                               bool hilited_only,
                               bool selected_only,
                               bool branches_only,
                               bool leaves_only,
                               bool recurse) {
  if (parent_data_only) {
    // The root has no item data: it counts as a branch.
    if (item == win::TVI_ROOT)
      return hilited_only || leaves_only ? 0 : 1;
    if (hilited_only && item != GetSelectedItem())
      return 0;
    return Qualifies(item, selected_only, branches_only, leaves_only) ? 1 : 0;
  }
  if (!hilited_only)
    return CountChildren(item, selected_only, branches_only, leaves_only, recurse);
  const win::HTREEITEM caret = GetSelectedItem();
  if (!caret || !Qualifies(caret, selected_only, branches_only, leaves_only))
    return 0;
  if (item == win::TVI_ROOT)
    return 1;
  if (!recurse)
    return GetParentItem(caret) == item ? 1 : 0;
  // The walk starts at the parent of the selected item, so an item is not counted as lying below
  // itself.
  for (win::HTREEITEM up = GetParentItem(caret); up; up = GetParentItem(up)) {
    if (up == item)
      return 1;
  }
  return 0;
}

// The conditions add up: branches_only together with leaves_only matches nothing, and a partly
// checked item does not pass selected_only.
bool XMLTreeControl::Qualifies(win::HTREEITEM item,
                               bool selected_only,
                               bool branches_only,
                               bool leaves_only) {
  XMLTreeItem* data = GetXMLData(item);
  if (!data)
    return false;
  return !(branches_only && data->IsLeaf()) && !(leaves_only && !data->IsLeaf()) &&
         !(selected_only && data->GetCheckState() != check_state::kChecked);
}

int XMLTreeControl::CountChildren(win::HTREEITEM item,
                                  bool selected_only,
                                  bool branches_only,
                                  bool leaves_only,
                                  bool recurse) {
  int count = 0;
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    count += Qualifies(child, selected_only, branches_only, leaves_only) ? 1 : 0;
    // The descent does not depend on the child having qualified: a partly checked folder is not
    // counted, yet its checked files are.
    if (recurse)
      count += CountChildren(child, selected_only, branches_only, leaves_only, true);
  }
  return count;
}

void XMLTreeControl::ShowItems(const std::string& element_name,
                               const std::string& value,
                               bool hide) {
  {
    BusyGuard busy(this);
    if (hide) {
      HideMatching(win::TVI_ROOT, false, element_name, value);
    } else {
      // The parents are collected before anything is restored, because ShowMatching inserts items
      // into the tree being walked. Restored items need no visit of their own, as Restore brings
      // back what is hidden below them.
      std::vector<win::HTREEITEM> shown;
      std::vector<win::HTREEITEM> pending{win::TVI_ROOT};
      while (!pending.empty()) {
        const win::HTREEITEM at = pending.back();
        pending.pop_back();
        shown.push_back(at);
        for (win::HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child))
          pending.push_back(child);
      }
      for (const win::HTREEITEM parent : shown)
        ShowMatching(parent, element_name, value);
      // Restore inserts at the end, so the order has to be made again.
      if (GetStyleFlags() & talvora_style::kSortAfterFill)
        SortChildren(win::TVI_ROOT, true);
    }
  }
  // Items have come or gone, so the check states above them are worked out again, after the
  // BusyGuard has ended.
  RecomputeTopLevel();
}

// Works from the bottom up, and a match covers the whole subtree. If folder A matches and holds b,
// b moves into A's hidden list first; A then moves, with b inside, into the hidden list of its own
// parent.
void XMLTreeControl::HideMatching(win::HTREEITEM parent,
                                  bool parent_matched,
                                  const std::string& element_name,
                                  const std::string& value) {
  for (win::HTREEITEM child = GetChildItem(parent); child;) {
    const win::HTREEITEM next = GetNextSiblingItem(child);
    XMLTreeItem* data = GetXMLData(child);
    const bool matches = parent_matched || (data && data->Data().GetValue(element_name) == value);
    HideMatching(child, matches, element_name, value);
    if (matches && data) {
      // The tree owns the item's data, so DeleteItem ends it. A copy has to live on, and the
      // hidden children must be moved to it before the deletion or they would go with the old
      // data.
      auto copy = std::make_unique<XMLTreeItem>(*data);
      HiddenList& own = data->Data();
      while (!own.GetChildren().empty())
        copy->Data().AddChild(own.ReleaseChild(0));
      copy->Data().SetHidden(true);
      DeleteItem(child);
      HiddenOf(parent).AddChild(std::move(copy));
    }
    child = next;
  }
}

void XMLTreeControl::ShowMatching(win::HTREEITEM parent,
                                  const std::string& element_name,
                                  const std::string& value) {
  HiddenList& hidden = HiddenOf(parent);
  for (std::size_t at = 0; at < hidden.GetChildren().size();) {
    // The position advances only past entries that stay. When the first of a, b, c is released, b
    // moves to position 0 and is checked next.
    if (hidden.GetChildren()[at]->Data().GetValue(element_name) != value) {
      ++at;
      continue;
    }
    Restore(parent, hidden.ReleaseChild(at));
  }
}

void XMLTreeControl::Restore(win::HTREEITEM parent, std::unique_ptr<XMLTreeItem> item) {
  item->Data().SetHidden(false);
  // The check follows the new parent's present state, not the state the item had when it was
  // hidden.
  item->SetSelected(parent != win::TVI_ROOT && GetItemCheck(parent) == check_state::kChecked);
  // Hidden children are taken out first and restored once their parent has a handle to insert them
  // under. They return with it whatever their own values are.
  std::vector<std::unique_ptr<XMLTreeItem>> held;
  while (!item->Data().GetChildren().empty())
    held.push_back(item->Data().ReleaseChild(0));
  const win::HTREEITEM handle = InsertItem(item.get(), win::TVI_LAST, parent);
  if (!handle)
    return;
  item.release();
  for (auto& child : held)
    Restore(handle, std::move(child));
}

void XMLTreeControl::ResetChildren(win::HTREEITEM item) {
  // A later expansion must notify as a first one does.
  SetItemState(item, 0, win::TVIS_EXPANDEDONCE);
  // A tree that fills itself declares one child and forgets that it loaded, so the next expansion
  // fetches again; any other tree shows the item as childless.
  const bool fills_itself = (GetStyleFlags() & talvora_style::kFillsItself) != 0;
  if (fills_itself)
    SetChildrenLoaded(item, false);
  SetChildrenFlag(item, fills_itself ? 1 : 0);
  if (XMLTreeItem* data = GetXMLData(item))
    data->DeclareChildren(fills_itself ? 1 : 0);
}

// Clears the loaded mark at all depths below the item, but not on the item itself.
void XMLTreeControl::ForgetLoaded(win::HTREEITEM item) {
  for (win::HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
    SetChildrenLoaded(child, false);
    ForgetLoaded(child);
  }
}

std::string XMLTreeControl::GetParentPath(win::HTREEITEM item) {
  if (!item || item == win::TVI_ROOT)
    return std::string();
  const win::HTREEITEM parent = GetParentItem(item);
  return parent ? GetItemPath(parent) : std::string();
}

// The tree has column 0 only, and the root has no cell. Both the data and the window's label are
// set so that they agree; the Name used for paths and merging is left alone.
void XMLTreeControl::SetCellText(win::HTREEITEM item, int column, const std::string& text) {
  if (column != 0 || !item || item == win::TVI_ROOT)
    return;
  if (XMLTreeItem* data = GetXMLData(item))
    data->SetText(text);
  CTreeCtrl::SetItemText(item, text.c_str());
}

void XMLTreeControl::SetCellImage(win::HTREEITEM item, int column, int image) {
  if (column != 0 || !item || item == win::TVI_ROOT)
    return;
  win::TVITEM change{};
  change.mask = win::TVIF_HANDLE | win::TVIF_IMAGE | win::TVIF_SELECTEDIMAGE;
  change.hItem = item;
  change.iImage = image;
  // The same image serves the selected state, so the icon does not change when the item is
  // selected.
  change.iSelectedImage = image;
  SetItem(&change);
}

std::string XMLTreeControl::GetCellText(win::HTREEITEM item, int column) {
  XMLTreeItem* data = GetXMLData(item);
  return data && column == 0 ? data->GetText() : std::string();
}

bool XMLTreeControl::GetCellRect(win::HTREEITEM item, win::RECT* rect, bool label) const {
  return GetItemRect(item, rect, label);
}

// The editor may use the full client width, since there are no other columns beside the item.
int XMLTreeControl::GetEditColumnWidth(int) const {
  win::RECT client{};
  GetClientRect(&client);
  return client.right - client.left;
}

bool XMLTreeControl::CommitEdit(win::HTREEITEM item,
                                int column,
                                const std::optional<std::string>& text) {
  const bool committed = xml_.CommitEdit(item, column, text);
  if (committed && (GetStyleFlags() & talvora_style::kFillsItself)) {
    // The marks below the item are cleared so that its descendants can be fetched again, and the
    // refresh starts at the parent, whose answer is the one that names the edited item.
    ForgetLoaded(item);
    const win::HTREEITEM parent = GetParentItem(item);
    Refresh(parent ? parent : win::TVI_ROOT);
  }
  return committed;
}

bool XMLTreeControl::FillCombo(win::HTREEITEM item, int column, mfc::CComboBox& combo) {
  // Only an XMLComboControl can be filled, and only for a column that exists; otherwise the combo
  // is left untouched.
  auto* editor = dynamic_cast<XMLComboControl*>(&combo);
  const auto& columns = xml_.GetColumns();
  if (!editor || column < 0 || column >= static_cast<int>(columns.size()))
    return false;
  const bool icons = (GetStyleFlags() & talvora_style::kIcons) != 0;
  return editor->FillAsEditorOf(xml_, columns[static_cast<std::size_t>(column)],
                                icons ? icon_images_ : nullptr, GetParentPath(item),
                                GetItemText(item));
}

win::LRESULT XMLTreeControl::Dispatch(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // The base class handles the focus change first, so the event handler is told once that is done.
  const win::LRESULT result = Editing::Dispatch(message, wparam, lparam);
  if (message == win::WM_SETFOCUS || message == win::WM_KILLFOCUS) {
    if (XMLControl::EventHandler* handler = xml_.GetEventHandler())
      handler->FocusEvent(message == win::WM_SETFOCUS);
  }
  return result;
}

bool XMLTreeControl::OnChildNotify(win::UINT message,
                                   win::WPARAM wparam,
                                   win::LPARAM lparam,
                                   win::LRESULT* result) {
  if (message == win::WM_NOTIFY &&
      reinterpret_cast<const win::NMHDR*>(lparam)->code == win::TVN_SELCHANGEDA) {
    const auto* change = reinterpret_cast<const win::NMTREEVIEW*>(lparam);
    // Either handle can be null, for example when nothing was selected before. The old item is
    // reported as off before the new one is reported as on, and the base class still receives the
    // notification.
    if (change->itemOld.hItem)
      xml_.FireHilitedEvent(change->itemOld.hItem, false);
    if (change->itemNew.hItem)
      xml_.FireHilitedEvent(change->itemNew.hItem, true);
  }
  return Editing::OnChildNotify(message, wparam, lparam, result);
}
