/*
 * Runs dialogs whose outcome is one field's text, keeping each dialog's rules and text in a map by
 * window handle. MakeEditDialog has to come first, as it stores the rules and installs the
 * procedure that reads them; RunEditDialog then waits for the answer, copies the text out and
 * drops the entry. The map has no lock, so everything here has to stay on the GUI thread.
 */
#include "platform/ui/edit_dialog.h"

#include <algorithm>
#include <map>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

struct EditDialogState {
  EditDialogRules rules;
  std::string text;
};

// The open edit dialogs of the GUI thread.
std::map<win::HWND, EditDialogState>& EditDialogs() {
  static auto* dialogs = new std::map<win::HWND, EditDialogState>;
  return *dialogs;
}

win::INT_PTR EditDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wparam, win::LPARAM) {
  if (message == win::WM_INITDIALOG)
    return win::TRUE;
  auto found = EditDialogs().find(dialog);
  if (message != win::WM_COMMAND || found == EditDialogs().end())
    return win::FALSE;
  const EditDialogRules& rules = found->second.rules;
  const int id = win::LOWORD(wparam);
  if (id == win::IDOK) {
    char text[win::MAX_PATH] = {};
    win::GetDlgItemText(dialog, rules.edit_id, text, sizeof text);
    // Returning without EndDialog is what keeps the dialog open.
    if (rules.text_required && !*text)
      return win::TRUE;
    // Only OK stores the text, so after Cancel or another button RunEditDialog hands back an empty
    // string.
    found->second.text = text;
  } else if (id != win::IDCANCEL && std::find(rules.other_ids.begin(), rules.other_ids.end(), id) ==
                                        rules.other_ids.end()) {
    return win::FALSE;
  }
  win::EndDialog(dialog, id);
  return win::TRUE;
}

}  // namespace

void MakeEditDialog(win::HWND dialog, win::HWND owner, const EditDialogRules& rules) {
  EditDialogs()[dialog].rules = rules;
  WindowState* state = FindWindowState(dialog);
  SetOwner(*state, owner);
  state->default_id = win::IDOK;
  state->dialog_proc = EditDialogProc;
  win::SetFocus(win::GetDlgItem(dialog, rules.edit_id));
}

win::INT_PTR RunEditDialog(win::HWND dialog, win::HWND owner, std::string* text) {
  const win::INT_PTR answer = RunDialogModally(dialog, owner);
  if (text)
    *text = EditDialogs()[dialog].text;
  // Erased only after the text is copied, and even when the caller wants no text, so that no rules
  // stay behind for a handle.
  EditDialogs().erase(dialog);
  return answer;
}

}  // namespace ui
