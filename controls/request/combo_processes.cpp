/*
 * Carries out the combo's SOAP requests for initialising, selecting, counting and clearing, and
 * registers the prototypes of its request processes. Static processes go in under fixed method
 * names, while Get, Set and the Set response go in by role. The Run methods read their parameters
 * from the archive before they change the control. Select and Clear look an item up by name and
 * refuse the request when the name isn't found.
 */
#include "controls/request/combo_processes.h"

#include "controls/combo/xml_combo_control.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_list_column.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

// The low 16 bits of a window style.
constexpr win::DWORD kLowStyleBits = 0xFFFF;

}  // namespace

void RegisterComboRequests() {
  // The initialiser of a function-local static runs once, so later calls register nothing again.
  static const bool registered = [] {
    RegisterStaticProcess<InitializeComboProcess, XMLComboControl>("InitializeCombo");
    RegisterStaticProcess<ShowComboItemsProcess, XMLComboControl>("ShowComboItems");
    RegisterStaticProcess<SelectComboProcess, XMLComboControl>("SelectCombo");
    RegisterStaticProcess<CountComboProcess, XMLComboControl>("CountCombo");
    RegisterStaticProcess<ClearComboProcess, XMLComboControl>("ClearCombo");
    RegisterRoleProcess<GetComboProcess, XMLComboControl>(ProcessRole::kGet);
    RegisterRoleProcess<SetComboProcess, XMLComboControl>(ProcessRole::kSet);
    RegisterRoleProcess<SetComboResponseProcess, XMLComboControl>(ProcessRole::kSetResponse);
    return true;
  }();
  (void)registered;
}

void InitializeComboProcess::Run(XMLArchive& archive) {
  XMLComboControl& combo = GetWindow();
  XMLComboControl::Binding& xml = combo.GetXMLControl();
  // Both style fields are loaded before Read, so a value that Read leaves untouched is still the
  // combo's present one. The mask turns a style of 0x50010003 into 0x0003.
  talvora_style_flags = combo.GetStyleFlags();
  windows_style_flags = combo.GetStyle() & kLowStyleBits;
  RequestParameters parameters(archive);
  Read(parameters);
  xml.SetMethodNames(name_space, get_method, set_method);
  combo.SetEmptyText(empty_text);
  // The combo reads WindowsStyleFlags and keeps its own window style.
  combo.SetStyleFlags(talvora_style_flags);
  xml.SetIconOptions(format, colours);
  // The first pass runs even without a column element, so column 0 is then set from a default
  // column. Two column elements give passes 0 and 1.
  for (int index = 0; index == 0 || parameters.IsAt(names::kColumn); ++index) {
    XMLListColumn column;
    if (parameters.IsAt(names::kColumn)) {
      XMLArchive::ElementScope scope(archive, names::kColumn);
      column.Serialize(archive, nullptr);
    }
    const int changes = xml.SetColumn(index, column);
    // Existing items still show text taken from the old element, so column 0 is filled again from
    // each item's data.
    if (index == 0 && (changes & XMLControlBase::kElementChanged)) {
      for (int item = combo.GetCount() - 1; item >= 0; --item) {
        if (XMLComboItem* object = combo.GetItemObject(item))
          combo.SetCellText(item, 0, object->Data().GetValue(column.GetElement()));
      }
    }
  }
  combo.InitializeControl(nullptr);
}

void SelectComboProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  Read(parameters);
  XMLComboControl& combo = GetWindow();
  const bool flag = select || hilite;
  if (item_name.empty() && item_index < 0) {
    combo.SelectFirst(flag);
    return;
  }
  // A name takes precedence over an index. With three items, index 2 is accepted and 3 is refused.
  const int index = item_name.empty() ? item_index : combo.FindItem(item_name);
  if (index < 0 || index >= combo.GetCount())
    RefuseParameters(archive);
  combo.SelectItem(index, flag);
}

int CountComboProcess::CountIn(XMLComboControl& combo, int index) {
  return combo.CountItems(index, hilited_only || selected_only);
}

void ClearComboProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  std::string item_name;
  parameters.Read(names::kItemName, item_name);
  XMLComboControl& combo = GetWindow();
  // A named item is deleted alone; without a name the whole combo is emptied and initialised
  // again.
  if (!item_name.empty()) {
    const int index = combo.FindItem(item_name);
    if (index < 0)
      RefuseParameters(archive);
    combo.DeleteItemAt(index);
    return;
  }
  combo.Clear();
  combo.InitializeControl(nullptr);
}

}  // namespace XMLControl
