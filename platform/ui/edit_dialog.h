// Dialogs made in code around one edit field whose text OK hands back (the Files Needed prompt,
// the Save As dialog). Internal to platform/ui; used on the GUI thread.
#ifndef PLATFORM_UI_EDIT_DIALOG_H_
#define PLATFORM_UI_EDIT_DIALOG_H_

#include <string>
#include <vector>

#include "platform/win/types.h"

namespace ui {

struct EditDialogRules {
  int edit_id = 0;
  // Buttons besides OK and Cancel that end the dialog with their id.
  std::vector<int> other_ids;
  // OK does nothing while the field is empty.
  bool text_required = false;
};

// Makes `dialog`, whose children are made, an edit dialog owned by `owner`, OK its default.
void MakeEditDialog(win::HWND dialog, win::HWND owner, const EditDialogRules& rules);
// Runs it modally: the id it ended with, and in `text` the field's text when OK ended it.
win::INT_PTR RunEditDialog(win::HWND dialog, win::HWND owner, std::string* text);

}  // namespace ui

#endif  // PLATFORM_UI_EDIT_DIALOG_H_
