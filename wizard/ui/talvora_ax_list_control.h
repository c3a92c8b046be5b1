// The host of the XML-driven list control in a wizard dialog, with the list's ready-made
// requests.
#ifndef WIZARD_UI_TALVORA_AX_LIST_CONTROL_H_
#define WIZARD_UI_TALVORA_AX_LIST_CONTROL_H_

#include <cstdint>
#include <string>

#include "wizard/ui/talvora_ax_control.h"

class TalvoraAXListControl : public TalvoraAXControl {
  DECLARE_DYNCREATE(TalvoraAXListControl)

 public:
  TalvoraAXListControl();
  ~TalvoraAXListControl() override;

  void ShowListItems(const std::string& element_name, const std::string& element_value, bool hide);
  void SelectList(const std::string& item_name, bool select, bool hilite);
  // `flags` of talvora_requests (kSelectedOnly, kHilitedOnly); 0 on any failure.
  int CountList(std::uint8_t flags, const std::string& item_name);
  void ClearList(const std::string& item_name);
};

#endif  // WIZARD_UI_TALVORA_AX_LIST_CONTROL_H_
