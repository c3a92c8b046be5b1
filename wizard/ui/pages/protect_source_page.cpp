/*
 * Runs a page with two edit fields whose texts must agree before the user can finish with a
 * password. Activation and each edit notification go through UpdateSetButton, which copies the
 * fields into password_ and confirmation_ and decides whether Set can be clicked. OnSet checks the
 * same two strings, stores the password encrypted in the options and calls the page's own
 * OnFinishButton. UpdateData has to run in the right direction around these steps: true reads the
 * controls into the strings, false writes the strings back.
 */
#include "wizard/ui/pages/protect_source_page.h"

#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kInstructionText = 3776;
constexpr int kPasswordLabel = 3775;
constexpr int kConfirmLabel = 3774;
constexpr win::UINT kNotConfirmed = 1111;
constexpr win::UINT kBadLength = 1112;

// Both limits are inclusive: with 4 and 8, sizes 4 and 8 pass while 3 and 9 fail, and so does an
// empty text.
bool LengthFits(const std::string& text) {
  const auto length = static_cast<int>(text.size());
  return length >= ProtectSourcePage::kMinLength && length <= ProtectSourcePage::kMaxLength;
}

}  // namespace

ProtectSourcePage::ProtectSourcePage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "ProtectSourcePage") {}

void ProtectSourcePage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kSetButton, set_button_);
  mfc::DDX_Control(exchange, kInstructionText, instruction_text_);
  mfc::DDX_Control(exchange, kPasswordLabel, password_label_);
  mfc::DDX_Control(exchange, kConfirmLabel, confirm_label_);
  mfc::DDX_Text(exchange, kPasswordEdit, password_);
  mfc::DDX_Text(exchange, kConfirmationEdit, confirmation_);
}

bool ProtectSourcePage::OnInitDialog() {
  GrellPage::OnInitDialog();
  using namespace page_texts;
  SetTitle(*this, 1069);
  SetDescription(*this, LoadResourceString(1065));
  instruction_text_.SetWindowText(LoadResourceString(1068).c_str());
  password_label_.SetWindowText(LoadResourceString(1067).c_str());
  confirm_label_.SetWindowText(LoadResourceString(1066).c_str());
  for (TalvoraStaticControl* text : {&instruction_text_, &password_label_, &confirm_label_}) {
    text->SetWeight(kTextWeight);
    text->SetPointSize(kTextPoints);
  }
  UpdateSetButton();
  return true;
}

bool ProtectSourcePage::OnSetActive() {
  page_texts::SetStatusText(MigrationStatusInfo::kTypeValue, page_texts::kNotApplicable);
  // The page is left through Finish or Set only.
  page_texts::EnableButton(*this, kNextButton, false);
  // The empty strings must be written to the controls before UpdateSetButton, which reads the
  // controls again and would bring back a text from an earlier visit.
  password_.clear();
  confirmation_.clear();
  UpdateData(false);
  UpdateSetButton();
  return GrellPage::OnSetActive();
}

// One non-empty field is enough to enable Set; a bad length or a mismatch is left for OnSet to
// report.
void ProtectSourcePage::UpdateSetButton() {
  UpdateData(true);
  const bool enable = !password_.empty() || !confirmation_.empty();
  // The focus moves on before the button is disabled, since a disabled button holding the focus
  // would leave the keyboard without a target.
  if (!enable && win::GetFocus() == set_button_.m_hWnd)
    if (win::HWND next = win::GetNextDlgTabItem(m_hWnd, set_button_.m_hWnd, false))
      win::SetFocus(next);
  set_button_.EnableWindow(enable);
}

bool ProtectSourcePage::IsPasswordLengthValid() const {
  return LengthFits(password_) && LengthFits(confirmation_);
}

void ProtectSourcePage::OnSet() {
  BusyScope busy(this);
  UpdateData(true);
  // Length is judged before equality: "abc" with "abcd" reports the length, "abcd" with "abce"
  // reports the mismatch.
  if (!IsPasswordLengthValid() || password_ != confirmation_) {
    if (!IsPasswordLengthValid())
      QuorMessageBox(FormatString(kBadLength, kMinLength, kMaxLength), win::MB_ICONWARNING);
    else
      QuorMessageBox(kNotConfirmed, win::MB_ICONWARNING);
    password_.clear();
    confirmation_.clear();
    // The focus leaves Set first, as UpdateSetButton is about to find both fields empty and
    // disable it.
    win::SetFocus(win::GetDlgItem(m_hWnd, kPasswordEdit));
    UpdateData(false);
    UpdateSetButton();
    return;
  }
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  // Stored before finishing, because SourceProgressPage::StartServer takes the password from this
  // same accessor.
  options.SetPassword(EncryptedString(password_, options.GetCipher(), options.GetKey()));
  password_.clear();
  confirmation_.clear();
  OnFinishButton();
}

bool ProtectSourcePage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  const int code = win::HIWORD(wparam);
  if (id == kSetButton && code == win::BN_CLICKED) {
    OnSet();
    return true;
  }
  if ((id == kPasswordEdit || id == kConfirmationEdit) && code == win::EN_CHANGE) {
    UpdateSetButton();
    return true;
  }
  return GrellPage::OnCommand(wparam, lparam);
}
