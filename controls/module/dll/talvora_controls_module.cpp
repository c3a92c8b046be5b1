// The controls library's module: the four control classes with the registration scripts of its
// resources, the type library, the request processes registered before any control exists, and
// the exports.
#include "controls/module/t_talvora_control.h"
#include "controls/module/talvora_control_kinds.h"
#include "controls/request/combo_processes.h"
#include "controls/request/list_processes.h"
#include "controls/request/tree_processes.h"
#include "controls/request/treelist_processes.h"
#include "platform/com/com_module.h"
#include "platform/res/resource.h"

namespace {

using TalvoraTreeControlImpl = TTalvoraControl<talvora_controls::TreeKind>;
using TalvoraListControlImpl = TTalvoraControl<talvora_controls::ListKind>;
using TalvoraTreeListControlImpl = TTalvoraControl<talvora_controls::TreeListKind>;
using TalvoraComboControlImpl = TTalvoraControl<talvora_controls::ComboKind>;

// Declared ahead because the module's entries take the addresses of these functions, while their
// bodies reach the module through Registration.
std::string TreeScript();
std::string ListScript();
std::string TreeListScript();
std::string ComboScript();

// Defined before requests_registered, so it is constructed first: within one source file,
// namespace-scope objects are initialised in the order of their definitions.
win::ComModule module(
    {win::ObjectEntryOf<TalvoraTreeControlImpl>(CLSID_TalvoraTreeControlImpl, &TreeScript),
     win::ObjectEntryOf<TalvoraListControlImpl>(CLSID_TalvoraListControlImpl, &ListScript),
     win::ObjectEntryOf<TalvoraTreeListControlImpl>(CLSID_TalvoraTreeListControlImpl,
                                                    &TreeListScript),
     win::ObjectEntryOf<TalvoraComboControlImpl>(CLSID_TalvoraComboControlImpl, &ComboScript)},
    win::TypeLibraryEntry{LIBID_TALVORACONTROLSLib, 1, 0, "TalvoraControls 1.0 Type Library"});

// Every statically named request process exists before the first control.
const bool requests_registered = [] {
  // The lambda runs as the initialiser of a constant, so loading the library is enough to register
  // the four groups; the value true serves only to give the initialiser a result.
  XMLControl::RegisterComboRequests();
  XMLControl::RegisterListRequests();
  XMLControl::RegisterTreeRequests();
  XMLControl::RegisterTreeListRequests();
  return true;
}();

// Asks the module for its handle at the time of the call. A script resource that cannot be loaded
// gives an empty string, not an error.
std::string Registration(int id) {
  return win::LoadResourceBytes(module.Module(), win::MAKEINTRESOURCE(id), "REGISTRY").value_or("");
}

// The script ids run from 1000 to 1003 in the order tree, list, tree-list, combo, and must match
// the REGISTRY resources.
std::string TreeScript() {
  return Registration(1000);
}

std::string ListScript() {
  return Registration(1001);
}

std::string TreeListScript() {
  return Registration(1002);
}

std::string ComboScript() {
  return Registration(1003);
}

}  // namespace

namespace talvora_controls {

win::HINSTANCE ModuleInstance() {
  return module.Module();
}

}  // namespace talvora_controls

VRNL_COM_SERVER_EXPORTS(module)
