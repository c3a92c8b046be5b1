/*
 * Binds the shared host to the list control's class id and turns each list operation into a
 * request text, sent through ProcessXML or, when a number is wanted, through Count.
 */
#include "wizard/ui/talvora_ax_list_control.h"

#include "controls/module/talvora_controls_interfaces.h"
#include "wizard/ui/talvora_control_requests.h"

// The run-time class names CWnd as its base because TalvoraAXControl declares none. Dynamic
// creation uses the default constructor, which therefore supplies the class id itself.
IMPLEMENT_DYNCREATE(TalvoraAXListControl, mfc::CWnd)

TalvoraAXListControl::TalvoraAXListControl() : TalvoraAXControl(CLSID_TalvoraListControlImpl) {}

TalvoraAXListControl::~TalvoraAXListControl() = default;

void TalvoraAXListControl::ShowListItems(const std::string& element_name,
                                         const std::string& element_value,
                                         bool hide) {
  // No receiver is passed and the result is dropped, so callers do not learn of a failure.
  ProcessXML(talvora_requests::ShowListItems(element_name, element_value, hide), nullptr);
}

void TalvoraAXListControl::SelectList(const std::string& item_name, bool select, bool hilite) {
  ProcessXML(talvora_requests::SelectList(item_name, select, hilite), nullptr);
}

int TalvoraAXListControl::CountList(std::uint8_t flags, const std::string& item_name) {
  return Count(talvora_requests::CountList(flags, item_name));
}

void TalvoraAXListControl::ClearList(const std::string& item_name) {
  ProcessXML(talvora_requests::ClearList(item_name), nullptr);
}
