// A rich edit control filled with rich text held in memory or in a file.
#ifndef WIZARD_UI_TALVORA_RICH_EDIT_CONTROL_H_
#define WIZARD_UI_TALVORA_RICH_EDIT_CONTROL_H_

#include <string>

#include "platform/ui/rich_edit_ctrl.h"

class TalvoraRichEditControl : public mfc::CRichEditCtrl {
 public:
  // Replaces the content with the rich text; true when the control took exactly all of it.
  bool StreamInText(const std::string& rich_text);
  // The same with a file's bytes; false when the file cannot be opened or read (the control
  // keeps what it took).
  bool StreamInFile(const std::string& path);
};

#endif  // WIZARD_UI_TALVORA_RICH_EDIT_CONTROL_H_
