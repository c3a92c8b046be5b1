/*
 * Keeps row check marks as state image numbers in two places: the item structure of a data object
 * and the list window's own row state. StateImage reads the number from either. The window's row
 * is the source: GetItemData copies its mark into the data object on each call, so a mark changed
 * only on the object is lost at the next call.
 */
#include "controls/window/checked_list_control.h"

#include "controls/window/control_messages.h"

namespace {

constexpr win::UINT kUncheckedImage = 1;
constexpr win::UINT kCheckedImage = 2;

win::UINT StateImage(win::UINT state) {
  // The number sits in bits 12 to 15: 0x2000 gives 2.
  return (state & win::LVIS_STATEIMAGEMASK) >> 12;
}

}  // namespace

CheckedListItem::CheckedListItem() {
  Item().mask |= win::LVIF_PARAM;
  Item().lParam = reinterpret_cast<win::LPARAM>(this);
}

void CheckedListItem::SetText(char* text, int capacity) {
  if (text && text != win::LPSTR_TEXTCALLBACK && capacity == 0) {
    // The item structure holds only a pointer, so the copy must live as long as the object.
    text_ = text;
    ListItem::SetText(text_.data(), 0);
  } else {
    ListItem::SetText(text, capacity);
  }
}

bool CheckedListItem::IsChecked() const {
  return StateImage(Item().state) == kCheckedImage;
}

void CheckedListItem::SetChecked(bool checked) {
  win::LVITEM& item = Item();
  // The old number is cleared first, or 1 and 2 would combine to 3.
  item.state = (item.state & ~win::LVIS_STATEIMAGEMASK) |
               win::INDEXTOSTATEIMAGEMASK(checked ? kCheckedImage : kUncheckedImage);
  item.stateMask |= win::LVIS_STATEIMAGEMASK;
  item.mask |= win::LVIF_STATE;
}

Talvora::ListItem* CheckedListControl::GetItemData(int index) {
  Talvora::ListItem* data = TalvoraListControl::GetItemData(index);
  if (auto* checked = dynamic_cast<CheckedListItem*>(data))
    checked->SetChecked(StateImage(GetItemState(index, win::LVIS_STATEIMAGEMASK)) == kCheckedImage);
  return data;
}

bool CheckedListControl::InitializeChecked(mfc::CImageList* normal,
                                           mfc::CImageList* small,
                                           mfc::CImageList* state) {
  bool boxes = GetStyleFlags() & talvora_style::kCheckBoxes;
  // The mask argument confines the change to the check box style; other extended styles stay.
  win::SendMessage(m_hWnd, win::LVM_SETEXTENDEDLISTVIEWSTYLE, win::LVS_EX_CHECKBOXES,
                   boxes ? win::LVS_EX_CHECKBOXES : 0);
  SetStyleFlags(GetStyleFlags() | talvora_style::kOwnsItemData);
  return Initialize(normal, small, state);
}

bool CheckedListControl::IsRowChecked(int index) const {
  return StateImage(GetItemState(index, win::LVIS_STATEIMAGEMASK)) != kUncheckedImage;
}

void CheckedListControl::SetRowCheck(int index, bool check) {
  SetItemState(index, win::INDEXTOSTATEIMAGEMASK(check ? kCheckedImage : kUncheckedImage),
               win::LVIS_STATEIMAGEMASK);
}

void CheckedListControl::CheckAllRows(bool check) {
  for (int i = 0; i < GetItemCount(); ++i)
    SetRowCheck(i, check);
}
