/*
 * Sets up and clears a tree control on request, and registers the prototypes of the tree's
 * processes. Initialization lays the request's parameters over the control's present styles, hands
 * names, styles and columns to the tree and its XML binding, and calls InitializeXML last.
 * Clearing finds an item by path and removes the whole tree, the item, or just its children.
 */
#include "controls/request/tree_processes.h"

#include "controls/combo/xml_combo_control.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/xml/request_parameters.h"
#include "controls/xml/xml_control_names.h"
#include "controls/xml/xml_image_list.h"
#include "controls/xml/xml_list_column.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

// The low 16 bits of a window style, and those a request may set: never TVS_EDITLABELS.
constexpr win::DWORD kLowStyleBits = 0xFFFF;
// With 0x8 masked out this is 0xFFF7, so a requested 0x000F becomes 0x0007.
constexpr win::DWORD kRequestedStyleBits = kLowStyleBits & ~win::DWORD{0x8};

}  // namespace

void RegisterTreeRequests() {
  static const bool registered = [] {
    RegisterStaticProcess<InitializeTreeProcess, XMLTreeControl>("InitializeTree");
    RegisterStaticProcess<ShowTreeItemsProcess, XMLTreeControl>("ShowTreeItems");
    RegisterStaticProcess<SelectTreeProcess, XMLTreeControl>("SelectTree");
    RegisterStaticProcess<CountTreeProcess, XMLTreeControl>("CountTree");
    RegisterStaticProcess<ClearTreeProcess, XMLTreeControl>("ClearTree");
    RegisterRoleProcess<GetTreeProcess, XMLTreeControl>(ProcessRole::kGet);
    RegisterRoleProcess<SetTreeProcess, XMLTreeControl>(ProcessRole::kSet);
    RegisterRoleProcess<SetTreeResponseProcess, XMLTreeControl>(ProcessRole::kSetResponse);
    RegisterRoleProcess<TreeGetComboResponseProcess, XMLTreeControl>(
        ProcessRole::kGetComboResponse);
    return true;
  }();
  (void)registered;
}

void InitializeTreeProcess::Run(XMLArchive& archive) {
  XMLTreeControl& tree = GetWindow();
  XMLTreeControl::Binding& xml = tree.GetXMLControl();
  // Taken from the window before Read, so members that Read leaves alone carry the current styles
  // into the calls below.
  talvora_style_flags = tree.GetStyleFlags();
  windows_style_flags = tree.GetStyle() & kLowStyleBits;
  RequestParameters parameters(archive);
  Read(parameters);
  xml.SetMethodNames(name_space, get_method, set_method);
  tree.SetEmptyText(empty_text);
  // Clears all the low bits before adding the allowed ones, so 0x8 goes even if the window had it.
  tree.ModifyStyle(kLowStyleBits, windows_style_flags & kRequestedStyleBits);
  tree.SetStyleFlags(talvora_style_flags);
  xml.SetIconOptions(format, colours);
  // A request without columns still gets column 0, with default settings.
  if (ReadColumns(parameters, xml, tree.GetIconImages()) == 0)
    xml.SetColumn(0, XMLListColumn());
  tree.InitializeXML(nullptr);
}

void SelectTreeProcess::Reinitialize(XMLTreeControl& tree) {
  tree.InitializeXML(nullptr);
}

void ClearTreeProcess::Run(XMLArchive& archive) {
  RequestParameters parameters(archive);
  std::string path;
  bool delete_parent = false;
  parameters.Read(names::kParentPath, path);
  parameters.Read(names::kDeleteParent, delete_parent);
  XMLTreeControl& tree = GetWindow();
  const win::HTREEITEM item = tree.FindItem(path);
  if (!item)
    RefuseParameters(archive);
  // Tested before delete_parent, because the root is no real item that could itself be deleted.
  if (item == win::TVI_ROOT) {
    tree.DeleteAllItems();
    tree.InitializeXML(nullptr);
    return;
  }
  if (delete_parent) {
    tree.DeleteItem(item);
    return;
  }
  tree.Expand(item, win::TVE_COLLAPSE);
  // Asks for the first child anew on each pass, since the previous handle died with its item.
  while (const win::HTREEITEM child = tree.GetChildItem(item))
    tree.DeleteItem(child);
  tree.ResetChildren(item);
}

}  // namespace XMLControl
