// The small dialog the decorative controls' tests put their controls on: a multi-bold text
// 1001 (120 x 39 pixels at 0,0), a scrolling text 1002 (180 x 65 at 0,49), a link 1003 (150 x
// 16 at 0,130) and a default OK button. The test attaches its controls in `on_init`.
#ifndef WIZARD_UI_TESTS_DECORATIVE_DIALOG_H_
#define WIZARD_UI_TESTS_DECORATIVE_DIALOG_H_

#include <functional>

#include "platform/ui/dialog.h"
#include "platform/win/library.h"

namespace wizard_ui_testing {

inline constexpr int kMultiboldId = 1001;
inline constexpr int kScrollerId = 1002;
inline constexpr int kLinkId = 1003;

class DecorativeDialog : public mfc::CDialog {
 public:
  explicit DecorativeDialog(std::function<void(DecorativeDialog*)> on_init)
      : CDialog(100, nullptr, Resources()), on_init_(std::move(on_init)) {}

  // The commands the dialog received, by id.
  std::vector<win::WORD> commands;

 protected:
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    on_init_(this);
    return true;
  }
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override {
    commands.push_back(win::LOWORD(wparam));
    return CDialog::OnCommand(wparam, lparam);
  }

 private:
  static win::HINSTANCE Resources() {
    static win::HMODULE library =
        win::LoadLibrary("Z:" VRNL_BINARY_DIR "/tests/WizardUiTestResources.dll");
    return library;
  }

  std::function<void(DecorativeDialog*)> on_init_;
};

}  // namespace wizard_ui_testing

#endif  // WIZARD_UI_TESTS_DECORATIVE_DIALOG_H_
