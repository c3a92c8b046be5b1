/*
 * Sets up a three-column list, fills its rows and turns header clicks into a sort column and
 * direction. The constructor makes only an empty image list; InitializeColumns needs the window to
 * exist and should run once before rows are added, as each run adds another icon and three more
 * columns. Sorting itself is left to an override of Sort, which OnNotify calls after updating the
 * state.
 */
#include "wizard/ui/three_column_list_ctrl.h"

#include "platform/mfc/exception.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/icons.h"
#include "shared/ui/resource_helpers.h"

ThreeColumnListCtrl::ThreeColumnListCtrl(win::UINT icon_id,
                                         win::UINT title0,
                                         win::UINT title1,
                                         win::UINT title2)
    : icon_id_(icon_id), title_ids_{title0, title1, title2} {
  if (!images_.Create(16, 16, win::ILC_COLOR | win::ILC_MASK, 0, 1))
    mfc::AfxThrowResourceException();
}

ThreeColumnListCtrl::~ThreeColumnListCtrl() = default;

void ThreeColumnListCtrl::InitializeColumns() {
  bool shared = false;
  const win::HICON icon = LoadIconResource(icon_id_, false, &shared);
  if (!icon)
    mfc::AfxThrowResourceException();
  images_.Add(icon);
  // The image list keeps its own copy of the picture, so an icon that isn't shared can go now.
  if (!shared)
    win::DestroyIcon(icon);
  SetImageList(&images_, win::LVSIL_SMALL);
  win::RECT client{};
  GetClientRect(&client);
  // Whole pixels: a client width of 200 gives 66 per column and leaves 2 unused.
  const int width = (client.right - client.left) / 3;
  for (int column = 0; column < 3; ++column)
    InsertColumn(column, LoadResourceString(title_ids_[static_cast<std::size_t>(column)]).c_str(),
                 win::LVCFMT_LEFT, width);
  SetExtendedStyle(GetExtendedStyle() | win::LVS_EX_FULLROWSELECT);
}

int ThreeColumnListCtrl::InsertRow(const Texts& texts, bool select) {
  win::LVITEM item{};
  item.mask = win::LVIF_TEXT | win::LVIF_IMAGE;
  item.iItem = GetItemCount();
  item.pszText = const_cast<char*>(texts[0].c_str());
  item.iImage = 0;
  // The later calls use the returned index, since a list with a sorting style may not put the row
  // at the end.
  const int index = InsertItem(&item);
  if (index < 0)
    return -1;
  SetItemText(index, 1, texts[1].c_str());
  SetItemText(index, 2, texts[2].c_str());
  if (select)
    SetItemState(index, win::LVIS_SELECTED, win::LVIS_SELECTED);
  return index;
}

int ThreeColumnListCtrl::GetSelectedIndex() const {
  return GetNextItem(-1, win::LVNI_SELECTED);
}

void ThreeColumnListCtrl::AutoSizeColumns() {
  for (int column = 0; column < 3; ++column)
    SetColumnWidth(column, win::LVSCW_AUTOSIZE);
}

bool ThreeColumnListCtrl::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHEADER*>(lparam);
  if (header &&
      (header->hdr.code == win::HDN_ITEMCLICKA || header->hdr.code == win::HDN_ITEMCLICKW)) {
    if (header->iButton == 0) {
      // Compares with the old column, so it must precede the next assignment. From the initial
      // column 0 and false, a click on 0 gives ascending, a second one descending, and then one on
      // column 2 ascending.
      sort_ascending_ = header->iItem != sort_column_ || !sort_ascending_;
      sort_column_ = header->iItem;
      Sort();
    }
    *result = 0;
    // Clicks with other buttons end here too, without sorting.
    return true;
  }
  return CListCtrl::OnNotify(wparam, lparam, result);
}
