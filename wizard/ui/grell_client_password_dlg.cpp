/*
 * Asks for a password and holds it to eight characters in two places: OnCommand reacts while the
 * user types, and DoDataExchange checks the length when the field is read back into password_.
 */
#include "wizard/ui/grell_client_password_dlg.h"

#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr win::UINT kTemplate = 3121;
constexpr int kPasswordEdit = 3741;
constexpr int kPromptText = 3742;
constexpr int kInvalidPasswordText = 3783;
constexpr win::UINT kFirstPrompt = 1010;
constexpr win::UINT kRepeatedPrompt = 1011;
constexpr win::UINT kTooLong = 1058;

}  // namespace

GrellClientPasswordDlg::GrellClientPasswordDlg(int prompt_kind, mfc::CWnd* parent)
    : QuorDialog(kTemplate, parent), prompt_kind_(prompt_kind) {}

void GrellClientPasswordDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  mfc::DDX_Text(exchange, kPasswordEdit, password_);
  // Must follow the DDX_Text of the same edit: when the controls are being filled, it also sets
  // that edit's length limit, which is what makes the edit send EN_MAXTEXT.
  mfc::DDV_MaxChars(exchange, password_, kMaxPasswordLength);
}

bool GrellClientPasswordDlg::OnInitDialog() {
  QuorDialog::OnInitDialog();
  bool repeated = prompt_kind_ == kAfterWrongPassword;
  if (repeated)
    GetDlgItem(kInvalidPasswordText)->ShowWindow(win::SW_SHOW);
  SetDlgItemText(kPromptText,
                 LoadResourceString(repeated ? kRepeatedPrompt : kFirstPrompt).c_str());
  CenterWindow();
  SetWindowPos(nullptr, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  return true;
}

bool GrellClientPasswordDlg::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  if (win::LOWORD(wparam) == kPasswordEdit && win::HIWORD(wparam) == win::EN_MAXTEXT) {
    QuorMessageBox(FormatString(kTooLong, kMaxPasswordLength), win::MB_OK);
    // The edit has already cut the entry to its limit, so it is emptied rather than leaving a
    // truncated password that OK would accept.
    SetDlgItemText(kPasswordEdit, "");
    GetDlgItem(kPasswordEdit)->SetFocus();
    return true;
  }
  return QuorDialog::OnCommand(wparam, lparam);
}
