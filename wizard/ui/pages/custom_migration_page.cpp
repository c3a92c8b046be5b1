/*
 * Lets the user leave out or edit four categories of the migration, handled as rows that pair an
 * include box with an Edit button. OnCommand turns a click into a row number; the box goes to
 * OnIncludeClicked, the button to OnEdit, which opens that row's dialog on the current engine
 * driver. Unchecking a box sends the engine nothing by itself. OnFinishButton does that, with an
 * empty Set for each unchecked row, before the base class finishes.
 */
#include "wizard/ui/pages/custom_migration_page.h"

#include "platform/ui/app.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/ui/pages/custom_migration_requests.h"
#include "wizard/ui/pages/file_rules_dlg.h"
#include "wizard/ui/pages/page_texts.h"
#include "wizard/ui/pages/settings_tree_dlg.h"

namespace {

constexpr int kTitleText = 3789;
constexpr int kPromptText = 3751;
constexpr win::UINT kTitleFormat = 1021;
constexpr win::UINT kDescription = 1019;
constexpr win::UINT kPrompt = 1020;
constexpr win::UINT kEditText = 1018;
constexpr win::UINT kApplicationTitle = 1001;
constexpr char kIgnoreDocumentExtensions[] = "Ignore document extensions?";

// These values index rows_, kIncludeTexts and kTreeDialogs, so a row that moves here must move in
// those three as well.
enum RowIndex { kSystemRow = 0, kApplicationsRow = 1, kFilesRow = 2, kFileRulesRow = 3 };

// The include boxes' texts, by row.
constexpr win::UINT kIncludeTexts[] = {1017, 1014, 1015, 1016};

// The settings dialogs of the first three rows.
struct TreeDialog {
  win::UINT caption;
  const char* get_method;
  win::UINT initialize_request;
};
// Holds no entry for kFileRulesRow; OnEdit must deal with that row before it indexes this table.
constexpr TreeDialog kTreeDialogs[] = {
    {1081, "GetSystemSettings", 3535},
    {1002, "GetApplicationSettings", 3531},
    {1027, "GetFileTree", 3534},
};

bool IsChecked(mfc::CButton& box) {
  return box.GetCheck() == win::BST_CHECKED;
}

}  // namespace

bool CustomMigrationIsReady::Test() {
  // The base condition is tested first, and a missing app object counts as not ready.
  CGrellApp* app = CGrellApp::GetApp();
  return ClientDeferredIsReady::Test() && app &&
         bag_properties::GetBoolean(&app->GetPropertyBag(), "CustomMigration");
}

CustomMigrationPage::CustomMigrationPage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "CustomMigrationPage"),
      rows_{{&include_system_, &edit_system_},
            {&include_applications_, &edit_applications_},
            {&include_files_, &edit_files_},
            {&include_file_rules_, &edit_file_rules_}} {}

CustomMigrationPage::~CustomMigrationPage() = default;

void CustomMigrationPage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kPromptText, prompt_text_);
  mfc::DDX_Control(exchange, kIncludeSystem, include_system_);
  mfc::DDX_Control(exchange, kIncludeApplications, include_applications_);
  mfc::DDX_Control(exchange, kIncludeFiles, include_files_);
  mfc::DDX_Control(exchange, kIncludeFileRules, include_file_rules_);
  mfc::DDX_Control(exchange, kEditSystem, edit_system_);
  mfc::DDX_Control(exchange, kEditApplications, edit_applications_);
  mfc::DDX_Control(exchange, kEditFiles, edit_files_);
  mfc::DDX_Control(exchange, kEditFileRules, edit_file_rules_);
}

bool CustomMigrationPage::OnInitDialog() {
  // The base call comes first because MFC's dialog initialisation runs DoDataExchange, which
  // attaches the members to their windows. Before that the calls below would have no control to
  // act on.
  GrellPage::OnInitDialog();
  win::SetDlgItemText(
      m_hWnd, kTitleText,
      FormatString(kTitleFormat, LoadResourceString(page_texts::kCustom).c_str()).c_str());
  page_texts::SetDescription(*this, LoadResourceString(kDescription));
  prompt_text_.SetWindowText(LoadResourceString(kPrompt).c_str());
  prompt_text_.SetWeight(page_texts::kTextWeight);
  prompt_text_.SetPointSize(page_texts::kTextPoints);
  for (int row = 0; row < 4; ++row) {
    rows_[row].include->SetWindowText(LoadResourceString(kIncludeTexts[row]).c_str());
    rows_[row].include->SetCheck(win::BST_CHECKED);
    rows_[row].edit->SetWindowText(LoadResourceString(kEditText).c_str());
  }
  return true;
}

bool CustomMigrationPage::OnSetActive() {
  // The page is the last choice before Finish.
  page_texts::EnableButton(*this, kNextButton, false);
  // Each activation starts with everything included, so boxes unchecked on an earlier visit are
  // checked again. SetCheck sends no BN_CLICKED, so OnIncludeClicked doesn't run and the Edit
  // buttons are enabled by hand.
  for (Row& row : rows_) {
    row.include->SetCheck(win::BST_CHECKED);
    row.edit->EnableWindow(true);
  }
  return GrellPage::OnSetActive();
}

void CustomMigrationPage::OnIncludeClicked(int row) {
  // An excluded category can't be edited. For applications the box also drives an option with the
  // opposite sense: unchecking it sets the option to true, checking it sets false.
  const bool included = IsChecked(*rows_[row].include);
  rows_[row].edit->EnableWindow(included);
  if (row == kApplicationsRow)
    GrellOptionsManager::GetInstance().SetBoolean(kIgnoreDocumentExtensions, !included, true);
}

void CustomMigrationPage::OnEdit(int row) {
  CGrellApp* app = CGrellApp::GetApp();
  // The driver may be null here, and the dialogs are opened with it all the same.
  const KYVEngineDriverPtr driver = app ? app->GetEngineDriver() : KYVEngineDriverPtr();
  mfc::CWnd* parent = mfc::AfxGetMainWnd();
  if (row == kFileRulesRow) {
    FileRulesDlg(driver, parent).DoModal();
    return;
  }
  const TreeDialog& tree = kTreeDialogs[row];
  SettingsTreeDlg dialog(tree.caption, tree.get_method, tree.initialize_request, driver, parent);
  // The title has to be added before DoModal, which returns only after the dialog has closed.
  if (row == kApplicationsRow)
    dialog.AddHiddenTitle(LoadResourceString(kApplicationTitle));
  dialog.DoModal();
}

void CustomMigrationPage::SendToEngine(const std::string& request) {
  CGrellApp* app = CGrellApp::GetApp();
  const KYVEngineDriverPtr driver = app ? app->GetEngineDriver() : KYVEngineDriverPtr();
  // Without an app, a driver or an engine the request is dropped silently, and the caller gets no
  // sign of it.
  if (driver && driver->GetEngine())
    KYVEngineWrapper(*driver->GetEngine()).ProcessXML(request, nullptr);
}

bool CustomMigrationPage::OnFinishButton() {
  // Lives until the return, so the page stays busy through the engine requests and the base
  // class's finish.
  BusyScope busy(this);
  if (!IsChecked(include_system_))
    SendToEngine(custom_requests::EmptySet("SetSystemSettings"));
  if (!IsChecked(include_applications_))
    SendToEngine(custom_requests::EmptySet("SetApplicationSettings"));
  // An empty Set clears the category, so the file rows too are cleared only when excluded: the
  // files and rules chosen in their dialogs, or brought by the template, stay in the migration.
  if (!IsChecked(include_files_))
    SendToEngine(custom_requests::EmptySet("SetFileTree"));
  if (!IsChecked(include_file_rules_))
    SendToEngine(custom_requests::EmptySet("SetFilters"));
  return GrellPage::OnFinishButton();
}

bool CustomMigrationPage::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  if (win::HIWORD(wparam) == win::BN_CLICKED) {
    for (int row = 0; row < 4; ++row) {
      // Edit button 3748, for example, matches row 1, and OnEdit(1) opens the tree for
      // "GetApplicationSettings". Returning true ends the handling; other commands go on to the
      // base class.
      if (id == rows_[row].include->GetDlgCtrlID()) {
        OnIncludeClicked(row);
        return true;
      }
      if (id == rows_[row].edit->GetDlgCtrlID()) {
        OnEdit(row);
        return true;
      }
    }
  }
  return GrellPage::OnCommand(wparam, lparam);
}
