// The host of the XML-driven tree control in a wizard dialog, with the tree's ready-made
// requests.
#ifndef WIZARD_UI_TALVORA_AX_TREE_CONTROL_H_
#define WIZARD_UI_TALVORA_AX_TREE_CONTROL_H_

#include <cstdint>
#include <string>

#include "wizard/ui/talvora_ax_control.h"

class TalvoraAXTreeControl : public TalvoraAXControl {
  DECLARE_DYNCREATE(TalvoraAXTreeControl)

 public:
  TalvoraAXTreeControl();
  ~TalvoraAXTreeControl() override;

  void ShowTreeItems(const std::string& element_name, const std::string& element_value, bool hide);
  void SelectTree(const std::string& path, bool select, bool hilite);
  // `flags` of talvora_requests; 0 on any failure.
  int CountTree(std::uint8_t flags, const std::string& parent_path);
  void ClearTree(const std::string& parent_path, bool delete_parent);
};

#endif  // WIZARD_UI_TALVORA_AX_TREE_CONTROL_H_
