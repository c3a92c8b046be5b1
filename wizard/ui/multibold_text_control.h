// MultiboldTextControl: a static text whose first part, up to a separator character, is drawn
// bold on one line; the rest, separator included, follows in normal weight and wraps at word
// boundaries, from the client's left edge under the first line. It keeps its text as the
// wizard's other texts do (WM_SETTEXT and SetText leave the window text alone).
#ifndef WIZARD_UI_MULTIBOLD_TEXT_CONTROL_H_
#define WIZARD_UI_MULTIBOLD_TEXT_CONTROL_H_

#include <string>

#include "wizard/ui/talvora_static_control.h"

class MultiboldTextControl : public TalvoraStaticControl {
 public:
  explicit MultiboldTextControl(char separator);
  ~MultiboldTextControl() override;

  // Black (grey while disabled) 10-point Arial, transparent; nothing for an empty text.
  void DrawText(mfc::CDC* dc, const std::string& text) override;

 private:
  // The part after the bold one; its first line starts at `line`'s left edge.
  void DrawRest(mfc::CDC* dc, std::string rest, win::RECT line, const win::RECT& client);

  char separator_;
  mfc::CFont bold_font_;
};

#endif  // WIZARD_UI_MULTIBOLD_TEXT_CONTROL_H_
