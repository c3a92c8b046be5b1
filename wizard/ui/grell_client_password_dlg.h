// The prompt for the source machine's password, shown by a real-time destination when the source
// asks for one: first plainly, then (kind 1) after a wrong password with "Invalid password.".
#ifndef WIZARD_UI_GRELL_CLIENT_PASSWORD_DLG_H_
#define WIZARD_UI_GRELL_CLIENT_PASSWORD_DLG_H_

#include <string>

#include "shared/ui/quor_dialog.h"

class GrellClientPasswordDlg : public QuorDialog {
 public:
  enum PromptKind { kFirstRequest = 0, kAfterWrongPassword = 1 };
  static constexpr int kMaxPasswordLength = 8;

  explicit GrellClientPasswordDlg(int prompt_kind, mfc::CWnd* parent = nullptr);

  // Before the dialog runs.
  void SetPromptKind(int kind) { prompt_kind_ = kind; }
  // The typed password, once DoModal answered IDOK.
  const std::string& GetPassword() const { return password_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  int prompt_kind_;
  std::string password_;
};

#endif  // WIZARD_UI_GRELL_CLIENT_PASSWORD_DLG_H_
