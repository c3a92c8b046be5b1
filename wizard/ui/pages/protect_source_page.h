// The protect-source page of a Real-Time source: an optional password, typed twice, that a
// destination must give to connect. Set hands a valid password, encrypted, to the options
// accessor and finishes; Finish alone starts without one. Next stays disabled.
#ifndef WIZARD_UI_PAGES_PROTECT_SOURCE_PAGE_H_
#define WIZARD_UI_PAGES_PROTECT_SOURCE_PAGE_H_

#include <string>

#include "platform/ui/standard_controls.h"
#include "wizard/app/ready_check_page.h"

class ProtectSourcePage : public ReadyCheckPage<ServerIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3123;
  static constexpr int kSetButton = 3799;
  static constexpr int kPasswordEdit = 3772;
  static constexpr int kConfirmationEdit = 3773;
  // A password is 4 to 8 bytes of ANSI text.
  static constexpr int kMinLength = 4;
  static constexpr int kMaxLength = 8;

  ProtectSourcePage();

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  void UpdateSetButton();
  bool IsPasswordLengthValid() const;
  void OnSet();

  mfc::CButton set_button_;
  TalvoraStaticControl instruction_text_;
  TalvoraStaticControl password_label_;
  TalvoraStaticControl confirm_label_;
  std::string password_;
  std::string confirmation_;
};

#endif  // WIZARD_UI_PAGES_PROTECT_SOURCE_PAGE_H_
