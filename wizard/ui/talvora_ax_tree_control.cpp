/*
 * Binds the shared host to the tree control's class id; its methods build a request text and pass
 * it on, and only the count waits for a reply to read.
 */
#include "wizard/ui/talvora_ax_tree_control.h"

#include "controls/module/talvora_controls_interfaces.h"
#include "wizard/ui/talvora_control_requests.h"

// As the run-time base is CWnd, a run-time type check cannot single out the shared host class
// between the two.
IMPLEMENT_DYNCREATE(TalvoraAXTreeControl, mfc::CWnd)

TalvoraAXTreeControl::TalvoraAXTreeControl() : TalvoraAXControl(CLSID_TalvoraTreeControlImpl) {}

TalvoraAXTreeControl::~TalvoraAXTreeControl() = default;

void TalvoraAXTreeControl::ShowTreeItems(const std::string& element_name,
                                         const std::string& element_value,
                                         bool hide) {
  ProcessXML(talvora_requests::ShowTreeItems(element_name, element_value, hide), nullptr);
}

void TalvoraAXTreeControl::SelectTree(const std::string& path, bool select, bool hilite) {
  ProcessXML(talvora_requests::SelectTree(path, select, hilite), nullptr);
}

int TalvoraAXTreeControl::CountTree(std::uint8_t flags, const std::string& parent_path) {
  return Count(talvora_requests::CountTree(flags, parent_path));
}

void TalvoraAXTreeControl::ClearTree(const std::string& parent_path, bool delete_parent) {
  // Fire and forget like the other changing requests: a control that is absent or refuses the text
  // leaves no trace for the caller.
  ProcessXML(talvora_requests::ClearTree(parent_path, delete_parent), nullptr);
}
