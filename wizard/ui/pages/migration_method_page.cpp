/*
 * Lets the user pick the migration method and role, and sets up the matching flow as soon as a
 * choice is made. The radio buttons, the role combo and the start-up configuration all lead to
 * Start, which applies the flow to the application's property bag and task runner and then updates
 * the status display. method_ mirrors the radio pair through data exchange, so handlers set it
 * first and then call UpdateData(false). The combo matters only for the real-time method and is
 * disabled for the deferred one.
 */
#include "wizard/ui/pages/migration_method_page.h"

#include "platform/ui/radio_button.h"
#include "platform/win/file_name.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_migration_setup.h"
#include "wizard/ui/grell_erase.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kPicture = 3807;
constexpr int kPromptText = 3763;
constexpr win::UINT kPictureBitmap = 8103;
constexpr win::UINT kSourceSystem = 1038;
constexpr win::UINT kDestinationSystem = 1037;

}  // namespace

MigrationMethodPage::MigrationMethodPage()
    : GrellPage(kTemplate, kPageBitmap, "MigrationMethodPage") {}

void MigrationMethodPage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kPicture, picture_);
  mfc::DDX_Control(exchange, kPromptText, prompt_text_);
  mfc::DDX_Control(exchange, kRoleCombo, role_combo_);
  mfc::DDX_Control(exchange, kRealTimeRadio, real_time_radio_);
  mfc::DDX_Control(exchange, kDeferredRadio, deferred_radio_);
  // The exchanged value is the position in the radio group, so kRealTime must stay 0 and kDeferred
  // 1, in the order of the buttons.
  mfc::DDX_Radio(exchange, kRealTimeRadio, method_);
}

bool MigrationMethodPage::OnInitDialog() {
  GrellPage::OnInitDialog();
  using namespace page_texts;
  SetTitle(*this, 1043);
  // The page's own kRealTime and kDeferred are the method's values, not its texts.
  SetDescription(*this, FormatString(1039u, Lower(page_texts::kRealTime).c_str(),
                                     Lower(page_texts::kDeferred).c_str()));
  prompt_text_.SetWindowText(LoadResourceString(1042).c_str());
  prompt_text_.SetWeight(kTextWeight);
  prompt_text_.SetPointSize(kTextPoints);
  real_time_radio_.SetWindowText(LoadResourceString(page_texts::kRealTime).c_str());
  deferred_radio_.SetWindowText(LoadResourceString(page_texts::kDeferred).c_str());
  real_time_radio_.SetCheck(win::BST_CHECKED);
  // The combo sorts its entries, so the order of these two calls does not set their positions: the
  // source is added first yet is found at kSourceIndex, 1.
  role_combo_.AddString(LoadResourceString(kSourceSystem).c_str());
  role_combo_.AddString(LoadResourceString(kDestinationSystem).c_str());
  role_combo_.SetCurSel(kSourceIndex);
  picture_.SetBitmap(kPictureBitmap, GrellErase::Instance().GetPalette(), GetTransparentColor());
  return true;
}

bool MigrationMethodPage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  // The start-up choice is restored every time the page shows.
  CGrellApp* app = CGrellApp::GetApp();
  // Without this property no flow is started here, and the radios just show method_ again.
  if (app && bag_properties::Has(&app->GetPropertyBag(), bag_properties::kDefaultConfiguration)) {
    const std::string configuration =
        bag_properties::GetText(&app->GetPropertyBag(), bag_properties::kDefaultConfiguration);
    if (win::NamesEqual(configuration, "Client") || win::NamesEqual(configuration, "Server")) {
      // "Server" selects the source role and "Client" the destination, both real-time; any other
      // text selects the deferred method.
      const bool server = win::NamesEqual(configuration, "Server");
      role_combo_.SetCurSel(server ? kSourceIndex : kDestinationIndex);
      method_ = kRealTime;
      role_combo_.EnableWindow(true);
      // SetCurSel sends no CBN_SELCHANGE, so the flow has to be started explicitly.
      Start(server ? Flow::kSource : Flow::kDestination);
    } else {
      method_ = kDeferred;
      role_combo_.EnableWindow(false);
      Start(Flow::kDeferred);
    }
  }
  UpdateData(false);
  page_texts::MarkStatusRow(MigrationStatusInfo::kMethodLabel);
  return true;
}

void MigrationMethodPage::StartRealTime() {
  // Any result other than kSourceIndex, including no selection, gives the destination flow.
  Start(role_combo_.GetCurSel() == kSourceIndex ? Flow::kSource : Flow::kDestination);
}

void MigrationMethodPage::Start(Flow flow) {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return;
  // The setup object works on the application's own bag and runner, so its effect outlasts this
  // local variable.
  GrellMigrationSetup setup(app->GetPropertyBag(), app->GetTaskRunner());
  switch (flow) {
    case Flow::kSource:
      setup.SetUpRealTimeSource();
      break;
    case Flow::kDestination:
      setup.SetUpRealTimeDestination();
      break;
    case Flow::kDeferred:
      setup.SetUpDeferred();
      break;
  }
  using page_texts::SetStatusText;
  SetStatusText(MigrationStatusInfo::kMethodValue,
                flow == Flow::kDeferred ? page_texts::kDeferred : page_texts::kRealTime);
  // The migration type does not apply to a source; the other two flows start out as Typical, which
  // the type page can change later.
  SetStatusText(MigrationStatusInfo::kTypeValue,
                flow == Flow::kSource ? page_texts::kNotApplicable : page_texts::kTypical);
}

bool MigrationMethodPage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  const int code = win::HIWORD(wparam);
  if (id == kRealTimeRadio && code == win::BN_CLICKED) {
    method_ = kRealTime;
    // The role combo may still be disabled from a deferred choice; its selection was kept and
    // decides the flow started next.
    role_combo_.EnableWindow(true);
    StartRealTime();
    UpdateData(false);
    return true;
  }
  if (id == kDeferredRadio && code == win::BN_CLICKED) {
    method_ = kDeferred;
    role_combo_.EnableWindow(false);
    Start(Flow::kDeferred);
    UpdateData(false);
    return true;
  }
  // The combo is enabled only with the real-time method, so a new selection always means a
  // real-time flow.
  if (id == kRoleCombo && code == win::CBN_SELCHANGE) {
    StartRealTime();
    return true;
  }
  return GrellPage::OnCommand(wparam, lparam);
}
