// The custom migration page: four categories (system settings, application settings, files and
// folders, file rules), each with an include box and an Edit button that opens the category's
// dialog. The selection lives in the engine; Finish clears the categories whose box is unchecked.
#ifndef WIZARD_UI_PAGES_CUSTOM_MIGRATION_PAGE_H_
#define WIZARD_UI_PAGES_CUSTOM_MIGRATION_PAGE_H_

#include "platform/ui/standard_controls.h"
#include "wizard/app/ready_check_page.h"
#include "wizard/ui/talvora_static_control.h"

// "CustomMigration" holds true and the flow is one that chooses its settings.
struct CustomMigrationIsReady {
  static bool Test();
};

class CustomMigrationPage : public ReadyCheckPage<CustomMigrationIsReady> {
 public:
  static constexpr win::UINT kTemplate = 3112;
  static constexpr int kIncludeSystem = 3746;
  static constexpr int kIncludeApplications = 3743;
  static constexpr int kIncludeFiles = 3744;
  static constexpr int kIncludeFileRules = 3745;
  static constexpr int kEditSystem = 3747;
  static constexpr int kEditApplications = 3748;
  static constexpr int kEditFiles = 3749;
  static constexpr int kEditFileRules = 3750;

  CustomMigrationPage();
  ~CustomMigrationPage() override;

  bool OnFinishButton() override;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  struct Row {
    mfc::CButton* include;
    mfc::CButton* edit;
  };

  void OnIncludeClicked(int row);
  void OnEdit(int row);
  // Passes the request to the current driver's engine; the reply is dropped.
  void SendToEngine(const std::string& request);

  TalvoraStaticControl prompt_text_;
  mfc::CButton include_system_;
  mfc::CButton include_applications_;
  mfc::CButton include_files_;
  mfc::CButton include_file_rules_;
  mfc::CButton edit_system_;
  mfc::CButton edit_applications_;
  mfc::CButton edit_files_;
  mfc::CButton edit_file_rules_;
  Row rows_[4];
};

#endif  // WIZARD_UI_PAGES_CUSTOM_MIGRATION_PAGE_H_
