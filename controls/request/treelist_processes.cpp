/*
 * Registers the tree-list's prototypes, initializes the control from a request and clears it by
 * path. Two objects are involved: columns, styles and deletions go through the list, while paths
 * are looked up and children reset in the tree part it holds. Initialization trims the list and
 * its XML binding to one column count before InitializeXML runs.
 */
#include "controls/request/treelist_processes.h"

#include "controls/combo/xml_combo_control.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

// A tree-list always has at least two columns.
constexpr int kLeastColumns = 2;

}  // namespace

void RegisterTreeListRequests() {
  static const bool registered = [] {
    RegisterStaticProcess<InitializeTreeListProcess, XMLTreeListControl>("InitializeTreeList");
    RegisterStaticProcess<ShowTreeListItemsProcess, XMLTreeListControl>("ShowTreeListItems");
    RegisterStaticProcess<SelectTreeListProcess, XMLTreeListControl>("SelectTreeList");
    RegisterStaticProcess<CountTreeListProcess, XMLTreeListControl>("CountTreeList");
    RegisterStaticProcess<ClearTreeListProcess, XMLTreeListControl>("ClearTreeList");
    RegisterRoleProcess<GetTreeListProcess, XMLTreeListControl>(ProcessRole::kGet);
    RegisterRoleProcess<SetTreeListProcess, XMLTreeListControl>(ProcessRole::kSet);
    RegisterRoleProcess<SetTreeListResponseProcess, XMLTreeListControl>(ProcessRole::kSetResponse);
    RegisterRoleProcess<TreeListGetComboResponseProcess, XMLTreeListControl>(
        ProcessRole::kGetComboResponse);
    return true;
  }();
  (void)registered;
}

void InitializeTreeListProcess::Run(XMLArchive& archive) {
  XMLTreeListControl& list = GetWindow();
  XMLTreeListControl::Binding& xml = list.GetXMLControl();
  talvora_style_flags = list.GetStyleFlags();
  windows_style_flags = list.GetStyle() & 0xFFFF;
  RequestParameters parameters(archive);
  Read(parameters);
  xml.SetMethodNames(name_space, get_method, set_method);
  list.SetEmptyText(empty_text);
  list.SetStyleFlags(talvora_style_flags);
  xml.SetIconOptions(format, colours);
  // The count read doubles as the next free index: one column read gives index 1, so the loop
  // below adds column 1 and ends at 2.
  int index = ReadColumns(parameters, xml, list.GetSmallImages());
  for (; index < kLeastColumns; ++index)
    xml.SetColumn(index, XMLListColumn());
  // Deletes at the same index until that fails, since later columns move down: with five columns
  // and three wanted, index 3 is deleted twice.
  while (list.DeleteColumn(index)) {
  }
  xml.KeepColumns(index);
  list.InitializeXML();
}

void ClearTreeListProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  std::string path;
  bool delete_parent = false;
  parameters.Read(names::kParentPath, path);
  parameters.Read(names::kDeleteParent, delete_parent);
  XMLTreeListControl& list = GetWindow();
  // Dereferenced without a test here; CanRun requires GetTree to be non-null.
  XMLTreeControl& tree = *list.GetTree();
  const win::HTREEITEM item = tree.FindItem(path);
  if (!item)
    RefuseParameters(archive);
  // The root empties the whole list, whatever delete_parent says.
  if (item == win::TVI_ROOT) {
    list.DeleteAllItems();
    list.InitializeXML();
    return;
  }
  if (delete_parent) {
    list.DeleteTreeItem(item);
    return;
  }
  list.RemoveChildren(item);
  tree.ResetChildren(item);
}

}  // namespace XMLControl
