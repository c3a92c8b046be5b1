// The four kinds of control of the library: what their classes, contained windows and default
// method names are.
#ifndef CONTROLS_MODULE_TALVORA_CONTROL_KINDS_H_
#define CONTROLS_MODULE_TALVORA_CONTROL_KINDS_H_

#include <memory>

#include "controls/combo/xml_combo_control.h"
#include "controls/list/xml_list_control.h"
#include "controls/module/talvora_controls_interfaces.h"
#include "controls/tree/xml_tree_control.h"
#include "controls/treelist/xml_tree_list_control.h"

namespace talvora_controls {

// The styles of every contained window.
inline constexpr win::DWORD kCommonStyles = win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS |
                                            win::WS_BORDER | win::WS_GROUP | win::WS_TABSTOP;

// Binds the tree window to TTalvoraControl, which reads these members at compile time; a kind has
// no instances and holds no state.
struct TreeKind {
  using Interface = ITalvoraTreeControl;
  using Window = XMLTreeControl;
  // A reference to the constant in the interfaces header, so the class id is written down once.
  static constexpr const win::CLSID& kClsid = CLSID_TalvoraTreeControlImpl;
  // Joined with the window class by a colon to name the superclass, here "Tree:SysTreeView32".
  static constexpr char kClassPrefix[] = "Tree";
  static constexpr char kWindowClass[] = "SysTreeView32";
  static constexpr win::DWORD kStyle = kCommonStyles | 0x7;  // buttons, lines, lines at root
  // Set before InitializeWindow runs, which then adds bits of its own: a new tree reports 0xE0020.
  static constexpr win::DWORD kInitialFlags = 0xE0000;
  // This name and the next are the binding's default methods in the controls' namespace; a request
  // can replace them later.
  static constexpr char kGetName[] = "GetTree";
  static constexpr char kSetName[] = "SetTree";
  static constexpr win::UINT kAboutDialog = 1200;
  // When false, the interface map answers ISupportErrorInfo with E_NOINTERFACE.
  static constexpr bool kSupportsErrorInfo = true;
  static constexpr bool kKeepsHeight = false;
  static std::unique_ptr<Window> MakeWindow() { return std::make_unique<Window>(); }
  // Runs once after the window is created and again each time the style flags are put, so it has
  // to stand repetition.
  static void InitializeWindow(Window& window) { window.InitializeXML(nullptr); }
  static XMLControl::XMLControlBase* Binding(Window& window) { return &window.GetXMLControl(); }
};

// Shares its window class with TreeListKind; the prefix keeps the two superclasses apart.
struct ListKind {
  using Interface = ITalvoraListControl;
  using Window = XMLListControl;
  static constexpr const win::CLSID& kClsid = CLSID_TalvoraListControlImpl;
  static constexpr char kClassPrefix[] = "List";
  static constexpr char kWindowClass[] = "SysListView32";
  // Report view, one selection, selection always shown, no column header.
  static constexpr win::DWORD kStyle = kCommonStyles | 0x400D;
  static constexpr win::DWORD kInitialFlags = 0x60000;
  static constexpr char kGetName[] = "GetList";
  static constexpr char kSetName[] = "SetList";
  static constexpr win::UINT kAboutDialog = 1201;
  static constexpr bool kSupportsErrorInfo = false;
  static constexpr bool kKeepsHeight = false;
  static std::unique_ptr<Window> MakeWindow() { return std::make_unique<Window>(); }
  static void InitializeWindow(Window& window) { window.InitializeControl(); }
  // The binding belongs to the window object, so the pointer is valid only as long as that window
  // lives.
  static XMLControl::XMLControlBase* Binding(Window& window) { return &window.GetXMLControl(); }
};

// A list view that shows a tree in rows, which is why its class is SysListView32 and not the
// tree's.
struct TreeListKind {
  using Interface = ITalvoraTreeListControl;
  using Window = XMLTreeListControl;
  static constexpr const win::CLSID& kClsid = CLSID_TalvoraTreeListControlImpl;
  static constexpr char kClassPrefix[] = "TreeList";
  static constexpr char kWindowClass[] = "SysListView32";
  // Report view, one selection, headers that do not sort.
  static constexpr win::DWORD kStyle = kCommonStyles | 0x8005;
  // Initialisation adds 0x100020 to this word, so a new control reports 0x160020.
  static constexpr win::DWORD kInitialFlags = 0x60000;
  static constexpr char kGetName[] = "GetTreeList";
  static constexpr char kSetName[] = "SetTreeList";
  static constexpr win::UINT kAboutDialog = 1202;
  static constexpr bool kSupportsErrorInfo = false;
  static constexpr bool kKeepsHeight = false;
  static std::unique_ptr<Window> MakeWindow() { return std::make_unique<Window>(); }
  static void InitializeWindow(Window& window) { window.InitializeXML(); }
  static XMLControl::XMLControlBase* Binding(Window& window) { return &window.GetXMLControl(); }
};

// The one kind whose height comes from its window and not from its container.
struct ComboKind {
  using Interface = ITalvoraComboControl;
  using Window = XMLComboControl;
  static constexpr const win::CLSID& kClsid = CLSID_TalvoraComboControlImpl;
  static constexpr char kClassPrefix[] = "Combo";
  static constexpr char kWindowClass[] = "ComboBoxEx32";
  // A drop-down list has no edit field, so the user can only choose among the items.
  static constexpr win::DWORD kStyle = kCommonStyles | win::CBS_DROPDOWNLIST;
  static constexpr win::DWORD kInitialFlags = 0;
  static constexpr char kGetName[] = "GetCombo";
  static constexpr char kSetName[] = "SetCombo";
  static constexpr win::UINT kAboutDialog = 1203;
  static constexpr bool kSupportsErrorInfo = false;
  // Has three effects: the creation rectangle grows by the drop-down, the control window is then
  // cut to the height the combo really took, and later placements change only the width.
  static constexpr bool kKeepsHeight = true;
  static std::unique_ptr<Window> MakeWindow() { return std::make_unique<Window>(); }
  static void InitializeWindow(Window& window) { window.InitializeControl(nullptr); }
  static XMLControl::XMLControlBase* Binding(Window& window) { return &window.GetXMLControl(); }
};

}  // namespace talvora_controls

#endif  // CONTROLS_MODULE_TALVORA_CONTROL_KINDS_H_
