/*
 * Registers the list control's request processes and carries out those with code of their own:
 * set-up, selection, counting and clearing. Each Run pulls its parameters out of the archive and
 * acts on the XMLListControl that GetWindow returns. A name or index that fits no row goes to
 * RefuseParameters, which must not return, since the code after it uses the index unchecked.
 */
#include "controls/request/list_processes.h"

#include "controls/combo/xml_combo_control.h"
#include "controls/list/xml_list_control.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

// The low 16 bits of a window style, and those a request may set: never LVS_SHAREIMAGELISTS,
// LVS_EDITLABELS or LVS_OWNERDATA.
constexpr win::DWORD kLowStyleBits = 0xFFFF;
// A request for FFFF comes out as EDBF: the bits 40, 200 and 1000 are masked off.
constexpr win::DWORD kRequestedStyleBits =
    kLowStyleBits & ~(win::LVS_SHAREIMAGELISTS | win::LVS_EDITLABELS | win::LVS_OWNERDATA);

}  // namespace

void RegisterListRequests() {
  static const bool registered = [] {
    RegisterStaticProcess<InitializeListProcess, XMLListControl>("InitializeList");
    RegisterStaticProcess<ShowListItemsProcess, XMLListControl>("ShowListItems");
    RegisterStaticProcess<SelectListProcess, XMLListControl>("SelectList");
    RegisterStaticProcess<CountListProcess, XMLListControl>("CountList");
    RegisterStaticProcess<ClearListProcess, XMLListControl>("ClearList");
    RegisterRoleProcess<GetListProcess, XMLListControl>(ProcessRole::kGet);
    RegisterRoleProcess<SetListProcess, XMLListControl>(ProcessRole::kSet);
    RegisterRoleProcess<SetListResponseProcess, XMLListControl>(ProcessRole::kSetResponse);
    RegisterRoleProcess<ListGetComboResponseProcess, XMLListControl>(
        ProcessRole::kGetComboResponse);
    return true;
  }();
  (void)registered;
}

void InitializeListProcess::Run(XMLArchive& archive) {
  XMLListControl& list = GetWindow();
  XMLListControl::Binding& xml = list.GetXMLControl();
  // The styles in force serve as defaults, because Read overwrites only what the request carries.
  talvora_style_flags = list.GetStyleFlags();
  windows_style_flags = list.GetStyle() & kLowStyleBits;
  RequestParameters parameters(archive);
  Read(parameters);
  xml.SetMethodNames(name_space, get_method, set_method);
  list.SetEmptyText(empty_text);
  list.ModifyStyle(kLowStyleBits, windows_style_flags & kRequestedStyleBits);
  list.SetStyleFlags(talvora_style_flags);
  xml.SetIconOptions(format, colours);
  const int index = ReadColumns(parameters, xml, list.GetSmallImages());
  // Columns beyond those just read are surplus. Deleting one moves the next down to the same
  // index, so with five columns and three read, index 3 is deleted twice. A request without Column
  // elements keeps the columns it finds.
  if (index > 0) {
    while (list.DeleteColumn(index)) {
    }
    xml.KeepColumns(index);
  }
  list.InitializeControl();
}

void SelectListProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  Read(parameters);
  XMLListControl& list = GetWindow();
  if (item_name.empty() && item_index < 0) {
    list.CheckAllRows(select);
    for (int row = 0; hilite && row < list.GetItemCount(); ++row)
      list.HighlightRow(row);
    return;
  }
  // A name takes precedence over an index. With three rows, index 3 is already out of range.
  const int index = item_name.empty() ? item_index : list.FindItem(item_name);
  if (index < 0 || index >= list.GetItemCount())
    RefuseParameters(archive);
  list.SetRowCheck(index, select);
  if (hilite)
    list.HighlightRow(index);
}

int CountListProcess::CountIn(XMLListControl& list, int index) {
  return list.CountItems(index, hilited_only, selected_only);
}

void ClearListProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  std::string item_name;
  parameters.Read(names::kItemName, item_name);
  XMLListControl& list = GetWindow();
  if (!item_name.empty()) {
    const int index = list.FindItem(item_name);
    if (index < 0)
      RefuseParameters(archive);
    list.DeleteItem(index);
    return;
  }
  // The guard lives until the function returns, so it spans both the clearing and the new set-up.
  TalvoraListControl::BusyGuard busy(&list);
  list.Clear();
  list.InitializeControl();
}

}  // namespace XMLControl
