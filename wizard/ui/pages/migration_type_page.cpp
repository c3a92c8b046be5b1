/*
 * Asks for a typical or custom migration and records a custom choice as the "CustomMigration"
 * property. The property is removed each time the page shows and added again only when the user
 * leaves forward with Custom chosen, so it never outlives a change of mind. OnTypeClicked keeps
 * the Next button and the status display in step with the radios.
 */
#include "wizard/ui/pages/migration_type_page.h"

#include "platform/ui/radio_button.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/grell_app.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kPicture = 3807;
constexpr int kPromptText = 3766;
constexpr win::UINT kPictureBitmap = 8100;
constexpr char kCustomMigration[] = "CustomMigration";

}  // namespace

MigrationTypePage::MigrationTypePage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "MigrationTypePage") {}

void MigrationTypePage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kPicture, picture_);
  mfc::DDX_Control(exchange, kPromptText, prompt_text_);
  // The exchanged value is the position in the radio group: 0 for kTypical, 1 for kCustom.
  mfc::DDX_Radio(exchange, kTypicalRadio, type_);
}

bool MigrationTypePage::OnInitDialog() {
  GrellPage::OnInitDialog();
  using namespace page_texts;
  const std::string typical = Lower(page_texts::kTypical), custom = Lower(page_texts::kCustom);
  SetTitle(*this, 1052);
  SetDescription(*this, FormatString(1048u, typical.c_str(), custom.c_str()));
  prompt_text_.SetWindowText(FormatString(1051u, typical.c_str(), custom.c_str()).c_str());
  win::SetDlgItemText(m_hWnd, kTypicalRadio, LoadResourceString(page_texts::kTypical).c_str());
  win::SetDlgItemText(m_hWnd, kCustomRadio, LoadResourceString(page_texts::kCustom).c_str());
  picture_.SetBitmap(kPictureBitmap, GrellErase::Instance().GetPalette(), GetTransparentColor());
  // No click has happened yet, so this call brings the Next button and the status row in line with
  // the initial choice.
  OnTypeClicked();
  return true;
}

bool MigrationTypePage::OnSetActive() {
  // Coming back from the custom page must undo its precondition, or that page would still count as
  // ready after a switch to Typical.
  if (CGrellApp* app = CGrellApp::GetApp())
    app->GetPropertyBag().RemoveByName(kCustomMigration);
  page_texts::MarkStatusRow(MigrationStatusInfo::kTypeLabel);
  return GrellPage::OnSetActive();
}

void MigrationTypePage::OnTypeClicked() {
  UpdateData(true);
  // Next leads to the custom page, so it is enabled for Custom only; a typical migration ends the
  // wizard's questions here.
  page_texts::EnableButton(*this, kNextButton, type_ == kCustom);
  page_texts::SetStatusText(MigrationStatusInfo::kTypeValue,
                            type_ == kCustom ? page_texts::kCustom : page_texts::kTypical);
}

void MigrationTypePage::GoNext() {
  UpdateData(true);
  // The property has to be in the bag before the base class moves on, because the custom page is
  // ready only while it is there.
  if (type_ == kCustom)
    if (CGrellApp* app = CGrellApp::GetApp())
      app->GetPropertyBag().Add(ValueProperty(kCustomMigration, true, true, true));
  GrellPage::GoNext();
}

bool MigrationTypePage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  if ((id == kTypicalRadio || id == kCustomRadio) && win::HIWORD(wparam) == win::BN_CLICKED) {
    OnTypeClicked();
    return true;
  }
  return GrellPage::OnCommand(wparam, lparam);
}
