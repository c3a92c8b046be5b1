/*
 * Settles the licence question for the lifetime of one object: the constructor reads the stored
 * answer, Run opens the dialog only when that is no, and the destructor writes the result back.
 * Closing the dialog without pressing a button leaves the answer at no.
 */
#include "wizard/app/eula_dlg.h"

#include "platform/ui/rich_edit_ctrl.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/grell_options_manager.h"

namespace {

constexpr win::UINT kTemplate = 3106;
constexpr int kAgreementView = 3800;
constexpr int kAgreeButton = 3801;
constexpr int kDisagreeButton = 3802;
constexpr win::UINT kAgreementText = 8208;
constexpr win::UINT kIcon = 3327;
constexpr win::UINT kCaption = 1114;
constexpr win::UINT kProductName = 8000;

}  // namespace

EulaDlg::EulaDlg(mfc::CWnd* parent) : QuorDialog(kTemplate, parent) {
  // The rich edit window class has to be registered before a dialog that holds such a control is
  // created.
  mfc::AfxInitRichEdit();
  agreement_text_ = LoadResourceString(kAgreementText, true);
  accepted_ = GrellOptionsManager::IsEulaAccepted();
  if (!accepted_ && agreement_text_.empty())
    accepted_ = true;
}

EulaDlg::~EulaDlg() {
  GrellOptionsManager::SetEulaAccepted(accepted_);
}

bool EulaDlg::Run() {
  if (!accepted_)
    DoModal();
  return accepted_;
}

void EulaDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kDisagreeButton, disagree_button_);
  mfc::DDX_Control(exchange, kAgreementView, agreement_view_);
}

bool EulaDlg::OnInitDialog() {
  // The base call comes first, since in MFC it runs the data exchange that attaches the two
  // controls used below.
  QuorDialog::OnInitDialog();
  agreement_view_.StreamInText(agreement_text_);
  // ECOOP_OR adds these options to those the control already has.
  agreement_view_.SetOptions(win::ECOOP_OR, win::ECO_AUTOWORDSELECTION | win::ECO_AUTOVSCROLL |
                                                win::ECO_READONLY | win::ECO_WANTRETURN |
                                                win::ECO_SAVESEL);
  SetWindowIcons(m_hWnd, kIcon);
  SetWindowText(FormatString(kCaption, LoadResourceString(kProductName).c_str()).c_str());
  // An Enter pressed straight away thus falls on the refusing button.
  disagree_button_.SetFocus();
  return false;  // the focus is set
}

bool EulaDlg::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  if (win::HIWORD(wparam) == win::BN_CLICKED) {
    int id = win::LOWORD(wparam);
    if (id == kAgreeButton || id == kDisagreeButton) {
      accepted_ = id == kAgreeButton;
      EndDialog(id);
      return true;
    }
  }
  return QuorDialog::OnCommand(wparam, lparam);
}
