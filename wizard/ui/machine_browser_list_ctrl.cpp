/*
 * Lists machines in three text columns, each row's item data pointing to a heap record that the
 * row owns. AddMachine makes the record, the comparison and the getters read it, and OnChildNotify
 * deletes it when the list reports the row's removal. A row's item data must therefore not be
 * replaced nor its record deleted elsewhere, and a pointer to a record lasts only as long as its
 * row.
 */
#include "wizard/ui/machine_browser_list_ctrl.h"

#include <utility>

#include "platform/ui/common_controls.h"
#include "platform/win/message.h"
#include "shared/errors/string_utility.h"

namespace {

constexpr win::UINT kMachineIcon = 3328;
constexpr win::UINT kSystemNameTitle = 1006;
constexpr win::UINT kAddressTitle = 1005;
constexpr win::UINT kOperatingSystemTitle = 1007;

using Machine = MachineBrowserListCtrl::Machine;

// Called by SortItems with the item data of two rows, so both must already carry their records.
int CompareMachines(win::LPARAM first, win::LPARAM second, win::LPARAM list_pointer) {
  const auto* list = reinterpret_cast<const MachineBrowserListCtrl*>(list_pointer);
  const auto* a = reinterpret_cast<const Machine*>(first);
  const auto* b = reinterpret_cast<const Machine*>(second);
  // Swapping the records turns the order round for a descending sort without a second comparison
  // function.
  if (!list->IsSortAscending())
    std::swap(a, b);
  const auto column = static_cast<std::size_t>(list->GetSortColumn());
  // Addresses are compared as text as well: of two otherwise equal ones, that ending in .10 comes
  // before that ending in .9, since '1' sorts below '9'.
  return StringUtility::CompareNoCase(a->text[column], b->text[column]);
}

}  // namespace

MachineBrowserListCtrl::MachineBrowserListCtrl()
    : ThreeColumnListCtrl(kMachineIcon, kSystemNameTitle, kAddressTitle, kOperatingSystemTitle) {}

MachineBrowserListCtrl::~MachineBrowserListCtrl() = default;

int MachineBrowserListCtrl::AddMachine(const std::string& name,
                                       const std::string& address,
                                       const std::string& operating_system,
                                       bool select,
                                       bool install_needed) {
  if (GetItemCount() == 0)
    select = true;
  const Texts texts{name, address, operating_system};
  const int index = InsertRow(texts, false);
  if (index < 0)
    return -1;
  // Ownership of the new record passes to the row here.
  SetItemData(index, reinterpret_cast<win::DWORD_PTR>(new Machine{texts, install_needed}));
  // Selected once its record is there, so that those told of the selection can read it.
  if (select)
    SetItemState(index, win::LVIS_SELECTED, win::LVIS_SELECTED);
  return index;
}

void MachineBrowserListCtrl::Sort() {
  SortItems(&CompareMachines, reinterpret_cast<win::DWORD_PTR>(this));
}

const Machine* MachineBrowserListCtrl::SelectedMachine() const {
  const int index = GetSelectedIndex();
  return index < 0 ? nullptr : reinterpret_cast<const Machine*>(GetItemData(index));
}

std::string MachineBrowserListCtrl::GetSelectedAddress() const {
  const Machine* machine = SelectedMachine();
  return machine ? machine->text[1] : std::string();
}

std::string MachineBrowserListCtrl::GetSelectedName() const {
  const Machine* machine = SelectedMachine();
  return machine ? machine->text[0] : std::string();
}

bool MachineBrowserListCtrl::GetSelectedInstallNeeded() const {
  const Machine* machine = SelectedMachine();
  return machine && machine->install_needed;
}

bool MachineBrowserListCtrl::OnChildNotify(win::UINT message,
                                           win::WPARAM wparam,
                                           win::LPARAM lparam,
                                           win::LRESULT* result) {
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  // The notification may arrive directly or reflected by the parent, in which case its message
  // number is WM_REFLECT_BASE higher; both forms are handled.
  if ((message == win::WM_NOTIFY || message == mfc::WM_REFLECT_BASE + win::WM_NOTIFY) && header &&
      header->code == win::LVN_DELETEITEM) {
    const auto* row = reinterpret_cast<const win::NMLISTVIEW*>(lparam);
    // The list control sends this for a row removed singly, by clearing the list or with the
    // window, so no other place has to free records.
    delete reinterpret_cast<Machine*>(row->lParam);
    if (result)
      *result = 0;
    return true;
  }
  return ThreeColumnListCtrl::OnChildNotify(message, wparam, lparam, result);
}
