/*
 * Binds a combo window to an XML peer: elements read from an archive become items, and the
 * window's items are written back as elements. SerializeItems turns each element into an item, and
 * AddItem either places it in the window, which then owns it, or keeps it among the binding's
 * hidden items. Program and user selections meet in OnSelectionChanged, which compares the window
 * with last_selection_ and fires events on a difference. As a cell editor the combo first takes a
 * column's fixed items and then asks the peer for more.
 */
#include "controls/combo/xml_combo_control.h"

#include <utility>

#include "controls/window/control_messages.h"
#include "controls/window/mouse_held.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "platform/ui/input.h"
#include "platform/win/error.h"
#include "platform/win/window.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace {

// Code of the archive exception thrown when the window refuses an item.
constexpr std::int32_t kAddFailed = 1;

// Redrawing stays off for the length of a block.
class RedrawOff {
 public:
  explicit RedrawOff(mfc::CWnd* window) : window_(window) { window_->SetRedraw(false); }
  RedrawOff(const RedrawOff&) = delete;
  RedrawOff& operator=(const RedrawOff&) = delete;
  ~RedrawOff() { window_->SetRedraw(true); }

 private:
  mfc::CWnd* window_;
};

}  // namespace

XMLComboControl::XMLComboControl() : TalvoraComboControl(0, 0), xml_(this) {}

XMLComboControl::~XMLComboControl() {
  // The window has to go before xml_ and this class's overrides do; in the base destructor both
  // would already be gone.
  DestroyWindow();
}

std::unique_ptr<XMLComboControl> XMLComboControl::CreateEditor(win::DWORD style,
                                                               const win::RECT& rect,
                                                               mfc::CWnd* parent,
                                                               win::UINT id) {
  // Gives null when the window cannot be created. The editor starts without an image list;
  // FillAsEditorOf initializes it again when it has one.
  auto editor = std::make_unique<XMLComboControl>();
  if (!editor->Create(style, rect, parent, id))
    return nullptr;
  editor->InitializeControl(nullptr);
  return editor;
}

bool XMLComboControl::IsWindowAlive() const {
  return win::IsWindow(m_hWnd);
}

void XMLComboControl::Clear() {
  ResetContent();
  filled_ = false;
  // Set directly, so no deselection is reported for an item that is already gone.
  last_selection_ = -1;
  xml_.GetHiddenItems().Data().DeleteChildren(true);
  // With the index format the peer's items refer to positions in the list, so the images have to
  // survive a clear.
  if (xml_.GetIconFormat() != XMLControl::XMLControlBase::kFormatIndex) {
    if (auto* images = dynamic_cast<XMLImageList*>(GetImages()))
      images->Reset();
  }
}

std::string XMLComboControl::GetItemText(int index) {
  // Returns the item's name, which may differ from the text shown. FindItem calls this override
  // and so searches by name.
  XMLComboItem* item = GetItemObject(index);
  return item ? item->Data().GetName() : std::string();
}

mfc::CImageList* XMLComboControl::CreateImageList() {
  auto images = std::make_unique<XMLImageList>(false);
  // The list is handed over as a raw pointer; Initialize records the ownership, and null means
  // that no list could be made.
  return images->Create() ? images.release() : nullptr;
}

void XMLComboControl::OnFocusGained() {
  TalvoraComboControl::OnFocusGained();
  if (XMLControl::EventHandler* handler = xml_.GetEventHandler())
    handler->FocusEvent(true);
}

void XMLComboControl::OnFocusLost() {
  TalvoraComboControl::OnFocusLost();
  if (XMLControl::EventHandler* handler = xml_.GetEventHandler())
    handler->FocusEvent(false);
}

bool XMLComboControl::InitializeControl(mfc::CImageList* images) {
  // The flag comes before Initialize, which may fill at once: items inserted by that fill must
  // already be deleted with their window entries.
  SetStyleFlags(GetStyleFlags() | talvora_style::kOwnsItemData);
  Initialize(images);
  if (xml_.GetColumns().empty())
    xml_.SetColumn(0, XMLListColumn());
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    Sort();
  return true;
}

// With an item name, reads or writes that one existing item and throws if there is none. Otherwise
// loading appends an item for each matching element, and writing covers all items or just the
// selected one.
void XMLComboControl::SerializeItems(XMLArchive& archive,
                                     const std::string& item_name,
                                     bool selected_only,
                                     int format,
                                     int colours,
                                     const std::set<std::string>* filter) {
  auto* images = dynamic_cast<XMLImageList*>(GetImages());
  if (images)
    images->BeginSerialize(archive.IsLoading());
  const std::string element = xml_.GetItemElementName();
  const std::vector<std::string>& names = xml_.GetColumnElementNames();
  if (!item_name.empty()) {
    XMLComboItem* item = GetItemObject(FindItem(item_name));
    if (!item)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_PARAMETER);
    XMLArchive::ElementScope scope(archive, element);
    item->Data().SerializeItem(archive, format, colours, filter, images, &names);
    return;
  }
  if (archive.IsLoading()) {
    RedrawOff redraw(this);
    int at = GetCount();
    // An empty element name reads nothing.
    while (!element.empty() && archive.CurrentName() == element) {
      XMLArchive::ElementScope scope(archive, element);
      XMLComboItem item;
      item.Data().SerializeItem(archive, format, colours, filter, images, &names);
      item.Item().iItem = at;
      // A hidden item does not advance the position. Of A:, B: and C: with B: hidden, A: gets 0
      // and C: gets 1.
      const bool hidden = xml_.IsHidden(item.Data());
      if (!hidden)
        ++at;
      // AddItem returns -1 for a hidden item too, so only a visible one counts as failed.
      if (AddItem(item, hidden) < 0 && !hidden)
        throw XMLArchiveException(kAddFailed, &archive, win::ERROR_NOT_ENOUGH_MEMORY);
    }
    if (GetStyleFlags() & talvora_style::kSortAfterFill)
      Sort();
    return;
  }
  XMLArchive::KeepSameNamed items(archive);
  const int selected = GetCurSel();
  // With selected_only and no selection the start is -1, and the loop ends before its first pass.
  for (int index = selected_only ? selected : 0; index >= 0 && index < GetCount(); ++index) {
    XMLComboItem* item = GetItemObject(index);
    if (!item)
      continue;
    // The window knows the current selection, so the item's own flag is brought up to date just
    // before it is written.
    item->SetSelected(index == selected);
    XMLArchive::ElementScope scope(archive, element);
    item->Data().SerializeItem(archive, format, colours, filter, images, &names);
    if (selected_only)
      break;
  }
}

void XMLComboControl::SelectItem(int index, bool select) {
  const int current = GetCurSel();
  // Deselecting an index that is not current sets the current one again and changes nothing: with
  // 3 selected, SelectItem(1, false) keeps 3. SetCurSel sends no CBN_SELCHANGE, so the change is
  // reported by the call below.
  SetCurSel(select ? index : (index == current ? -1 : current));
  OnSelectionChanged();
}

void XMLComboControl::SelectFirst(bool select) {
  if (GetCount() == 0)
    return;
  if (select)
    SelectItem(0, true);
  else
    SelectItem(GetCurSel(), false);
}

int XMLComboControl::CountItems(int index, bool selected_only) {
  const int selected = GetCurSel();
  if (index == -1)
    return selected_only ? (selected >= 0 ? 1 : 0) : GetCount();
  // Without selected_only the index is not checked against the item count.
  return selected_only ? (index == selected ? 1 : 0) : 1;
}

// Works on a copy, so the caller keeps its item. Returns the new index, or -1 when the item was
// hidden or the window refused it.
int XMLComboControl::AddItem(const XMLComboItem& item, bool hidden) {
  auto copy = std::make_unique<XMLComboItem>(item);
  copy->Data().SetHidden(hidden);
  const std::vector<std::string>& names = xml_.GetColumnElementNames();
  std::string text = copy->Data().GetValue(names.empty() ? std::string() : names[0]);
  win::COMBOBOXEXITEM native = copy->Item();
  native.mask |= win::CBEIF_TEXT;
  // Points into the local text, which has to outlive the InsertItem call.
  native.pszText = text.data();
  native.cchTextMax = static_cast<int>(text.size()) + 1;
  if (copy->GetImage(0) >= 0) {
    native.mask |= win::CBEIF_SELECTEDIMAGE;
    native.iSelectedImage = native.iImage;
  }
  if (hidden) {
    xml_.GetHiddenItems().Data().AddChild(std::move(copy));
    return -1;
  }
  const int index = InsertItem(&native);
  // The copy still belongs to this function here and is freed on return.
  if (index < 0)
    return -1;
  // The window owns the item now, through its data.
  XMLComboItem* placed = copy.release();
  if (placed->IsSelected())
    SelectItem(index, true);
  return index;
}

// Sends the request and leaves reading the reply to the receiver. The result tells whether the
// combo has items at the end, so fixed items alone make it true.
bool XMLComboControl::FillFromColumn(const XMLListColumn& column,
                                     ITalvoraXML* receiver,
                                     ITalvoraXML* translator,
                                     const std::string& name_space,
                                     const std::string& parent_path,
                                     const std::string& item_name) {
  for (const XMLComboItem& fixed : column.GetFixedItems()) {
    XMLComboItem item = fixed;
    item.Item().iItem = GetCount();
    AddItem(item, false);
  }
  if (receiver && translator && !column.GetFillName().empty()) {
    MouseHeld held(this);
    SOAPEnvelope request(column.GetFillName(), name_space);
    {
      XMLArchive archive(request.GetBody().GetMethodElement(), false, false);
      archive << XMLArchive::Tag(XMLControl::names::kItemName)
              << (parent_path.empty() ? item_name : parent_path + "\\" + item_name);
    }
    xml_.BuildGetRequest(request);
    xml_.SendAndFeed(request, translator, receiver);
  }
  return GetCount() > 0;
}

XMLComboItem* XMLComboControl::GetItemObject(int index) {
  // The range check also turns the -1 of FindItem or GetCurSel into null. The returned item still
  // belongs to the window.
  if (index < 0 || index >= GetCount())
    return nullptr;
  return reinterpret_cast<XMLComboItem*>(GetItemData(index));
}

void XMLComboControl::SetCellText(int index, int column, const std::string& text) {
  if (column != 0)
    return;
  std::string copy = text;
  win::COMBOBOXEXITEM native{};
  native.mask = win::CBEIF_TEXT;
  native.iItem = index;
  native.pszText = copy.data();
  native.cchTextMax = static_cast<int>(copy.size()) + 1;
  SetItem(&native);
}

void XMLComboControl::SetCellImage(int index, int column, int image) {
  if (column != 0)
    return;
  win::COMBOBOXEXITEM native{};
  native.mask = win::CBEIF_IMAGE | win::CBEIF_SELECTEDIMAGE;
  native.iItem = index;
  native.iImage = image;
  native.iSelectedImage = image;
  SetItem(&native);
}

// Column 0 is the text the window shows; further columns come from the item's data by element
// name, and are empty when out of range.
std::string XMLComboControl::GetCellText(int index, int column) {
  if (column == 0)
    return TalvoraComboControl::GetItemText(index);
  XMLComboItem* item = GetItemObject(index);
  const std::vector<std::string>& names = xml_.GetColumnElementNames();
  if (!item || column < 0 || column >= static_cast<int>(names.size()))
    return std::string();
  return item->Data().GetValue(names[static_cast<std::size_t>(column)]);
}

void XMLComboControl::ShowItems(const std::string& element_name,
                                const std::string& value,
                                bool hide) {
  RedrawOff redraw(this);
  auto& held = xml_.GetHiddenItems().Data();
  if (hide) {
    int selected = GetCurSel();
    // Deselected while the old index still names the right item; after a deletion the event would
    // report another one.
    SelectItem(selected, false);
    for (int index = 0; index < GetCount();) {
      XMLComboItem* item = GetItemObject(index);
      if (!item || item->Data().GetValue(element_name) != value) {
        ++index;
        continue;
      }
      // Copied first, because DeleteItemAt deletes the item's object along with its entry.
      auto copy = std::make_unique<XMLComboItem>(*item);
      copy->Data().SetHidden(true);
      // Follows the selected item through the deletions: with 1 selected, removing index 0 makes
      // it 0, and removing the item itself makes it -1.
      if (selected == index)
        selected = -1;
      else if (selected > index)
        --selected;
      DeleteItemAt(index);
      held.AddChild(std::move(copy));
    }
    SelectItem(selected, true);
    return;
  }
  for (std::size_t at = 0; at < held.GetChildren().size();) {
    XMLComboItem& item = *held.GetChildren()[at];
    if (item.Data().GetValue(element_name) != value) {
      ++at;
      continue;
    }
    item.Data().SetHidden(false);
    item.Item().iItem = GetCount();
    AddItem(item, false);
    // AddItem has placed a copy, so the held item can go. The next one moves into this position,
    // so at stays as it is.
    held.ReleaseChild(at);
  }
  if (GetStyleFlags() & talvora_style::kSortAfterFill)
    Sort();
}

bool XMLComboControl::OnComboCommand(win::WORD code) {
  // Other notifications stay unhandled and go on to the parent.
  if (code != win::CBN_SELCHANGE)
    return false;
  OnSelectionChanged();
  return true;
}

void XMLComboControl::OnSelectionChanged() {
  const int selected = GetCurSel();
  // Choosing the same item again fires nothing.
  if (selected == last_selection_)
    return;
  if (last_selection_ >= 0) {
    xml_.FireSelectedEvent(last_selection_, false);
    xml_.FireHilitedEvent(last_selection_, false);
  }
  // Stored before the selection events fire, so a handler that selects the same item again causes
  // no second round.
  last_selection_ = selected;
  if (selected >= 0) {
    xml_.FireSelectedEvent(selected, true);
    xml_.FireHilitedEvent(selected, true);
  }
}

// Fills this combo on behalf of the control that owns the cell. The owner knows the editor and the
// response name just for the length of the fill, and its nesting count is raised meanwhile.
bool XMLComboControl::FillAsEditorOf(XMLControl::XMLControlBase& owner,
                                     const XMLListColumn& column,
                                     mfc::CImageList* images,
                                     const std::string& parent_path,
                                     const std::string& item_name) {
  AutoCounter raised(&owner.GetNestingCounter());
  const std::string response =
      column.GetFillName().empty() ? std::string() : column.GetFillName() + "Response";
  if (!response.empty())
    owner.Register(XMLControl::ProcessRole::kGetComboResponse, response);
  owner.SetEditor(this);
  if (images) {
    // kIcons has to be set before InitializeControl, which reads it to decide whether the images
    // are shown.
    SetStyleFlags(GetStyleFlags() | talvora_style::kIcons);
    xml_.SetIconOptions(owner.GetIconFormat(), owner.GetIconColours());
    InitializeControl(images);
  }
  const bool filled = FillFromColumn(column, owner.GetReceiver(), owner.GetTranslator(),
                                     owner.GetNamespace(), parent_path, item_name);
  if (!response.empty())
    owner.UnregisterName(response);
  owner.SetEditor(nullptr);
  return filled;
}

int XMLComboControl::ChosenImage(mfc::CWnd* editor) {
  // Any other kind of editor, a null one or a combo without a selection gives -1.
  auto* combo = dynamic_cast<XMLComboControl*>(editor);
  XMLComboItem* chosen = combo ? combo->GetItemObject(combo->GetCurSel()) : nullptr;
  return chosen ? chosen->GetImage(0) : -1;
}
