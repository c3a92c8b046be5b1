// The pages' tests: the wizard's application and sheet on the engine double, with the bag set
// as the start-up would set it, and what the tests read back from the pages.
#ifndef WIZARD_UI_PAGES_TESTS_PAGES_FIXTURE_H_
#define WIZARD_UI_PAGES_TESTS_PAGES_FIXTURE_H_

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "shared/values/value_property_manager.h"
#include "wizard/app/grell_page.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/core/tests/core_fixture.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/talvora_static_control.h"

namespace pages_testing {

inline constexpr char kProgramFolder[] = "C:\\Program Files\\Varnell Tan";

class PagesTest : public core_testing::CoreTest {
 protected:
  void SetUp() override {
    core_testing::CoreTest::SetUp();
    const std::filesystem::path folder = Host(kProgramFolder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TypicalMigration.qmt") << "<template/>";
  }
  void TearDown() override {
    Close();
    core_testing::CoreTest::TearDown();
  }

  // The host path of a path on the test's machine drive C:.
  std::filesystem::path Host(const std::string& windows_path) const {
    std::string rest = windows_path.substr(3);
    for (char& c : rest)
      if (c == '\\')
        c = '/';
    return machine_->GetFolder() / "drive_c" / rest;
  }

  // The application, its bag filled by `fill`, and its sheet, shown on its first page.
  void Open(const std::function<void(ValuePropertyManager&)>& fill) {
    Close();
    app_ = std::make_unique<CGrellApp>(kProgramFolder);
    fill(app_->GetPropertyBag());
    sheet_ = std::make_unique<GrellSheet>(&app_->GetPropertyBag(), nullptr);
    ui::SetMainWindow(sheet_.get());
    ASSERT_TRUE(sheet_->Create());
  }
  void Close() {
    if (sheet_) {
      ui::SetMainWindow(nullptr);
      sheet_.reset();
    }
    app_.reset();
  }

  GrellPage* Active() { return dynamic_cast<GrellPage*>(sheet_->GetActivePage()); }
  std::string ActiveName() { return Active() ? Active()->GetName() : std::string(); }
  bool Show(const std::string& page) { return app_->GetUICommandManager().Execute(page); }
  void Press(int button) {
    EXPECT_TRUE(ui::PressButton(Active()->m_hWnd, button)) << button;
    ui::ProcessPendingEvents();
  }
  mfc::CWnd* Item(int id) { return Active()->GetDlgItem(id); }
  bool Enabled(int id) { return Item(id) && Item(id)->IsWindowEnabled(); }
  bool Checked(int id) { return win::IsDlgButtonChecked(Active()->m_hWnd, id) == win::BST_CHECKED; }
  // A window's text; the wizard's own texts keep theirs in the control.
  std::string Text(int id) {
    if (auto* text = dynamic_cast<TalvoraStaticControl*>(Item(id)))
      return text->GetText();
    return Item(id) ? Item(id)->GetWindowText() : std::string();
  }
  std::string Row(int row) {
    GrellStatic* control = sheet_->GetStatusInfo()->GetRowControl(row);
    return control ? control->GetText() : std::string("(no row)");
  }
  // Runs the UI thread's queue until `done` holds or ten seconds passed.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  std::string Property(const std::string& name) {
    return bag_properties::GetText(&app_->GetPropertyBag(), name);
  }
  // Empty before a flow attached a driver.
  std::string DriverName() {
    return app_->GetEngineDriver() ? app_->GetEngineDriver()->GetName() : std::string();
  }

  std::unique_ptr<CGrellApp> app_;
  std::unique_ptr<GrellSheet> sheet_;
};

}  // namespace pages_testing

#endif  // WIZARD_UI_PAGES_TESTS_PAGES_FIXTURE_H_
