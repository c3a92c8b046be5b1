// What a wizard test that shows windows needs: the GUI, a fresh responder that saves a
// screenshot of every box and dialog into the test's own folder, and the wizard's resource
// library as the resource handle. Header only: its users define VRNL_BIN_DIR and
// VRNL_BINARY_DIR.
#ifndef WIZARD_TESTING_WIZARD_SCREEN_H_
#define WIZARD_TESTING_WIZARD_SCREEN_H_

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/res/afx_resource.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"

namespace wizard_testing {

class WizardScreen {
 public:
  // The wizard's title, which its progress dialog bears.
  static constexpr char kTitle[] = "Varnell Tan Pro";

  void Open() {
    ui::EnsureGui();
    ui::Responder::Instance().Reset();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    screenshots_ = std::filesystem::path(VRNL_BINARY_DIR) / "screenshots" /
                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(screenshots_);
    ui::Responder::Instance().SetScreenshotFolder(screenshots_);
    resources_ = win::LoadLibrary("Z:" VRNL_BIN_DIR "/VRNLProResource.dll");
    ASSERT_TRUE(resources_);
    previous_resources_ = mfc::AfxGetResourceHandle();
    mfc::AfxSetResourceHandle(resources_);
  }

  void Close() {
    ui::Responder::Instance().SetScreenshotFolder({});
    ui::ProcessPendingEvents();
    if (!resources_)
      return;
    mfc::AfxSetResourceHandle(previous_resources_);
    win::FreeLibrary(resources_);
    resources_ = nullptr;
  }

  const std::filesystem::path& GetScreenshots() const { return screenshots_; }
  win::HMODULE GetResources() const { return resources_; }

  // The window as it shows now, saved under the test's screenshot folder.
  QImage Shot(win::HWND window, const std::string& name) {
    ui::ProcessPendingEvents();
    const std::filesystem::path file = screenshots_ / (name + ".png");
    EXPECT_TRUE(ui::SaveScreenshot(window, file)) << name;
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }

  // The boxes and the dialogs shown, as "box:TEXT" or "dialog:CAPTION". The progress dialog,
  // which may close before anyone looks at it, is left out.
  static std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const ui::ShownWindow& window : ui::Responder::Instance().Shown()) {
      if (window.message_box)
        shown.push_back("box:" + window.text);
      else if (window.caption != kTitle)
        shown.push_back("dialog:" + window.caption);
    }
    return shown;
  }

  // The next progress dialog is left to its runner, as by a person who watches it; without this
  // an unattended test would press its Cancel button.
  static void LeaveNextProgressDialog() { ui::Responder::Instance().OnNextDialog(kTitle, {}); }

 private:
  win::HMODULE resources_ = nullptr;
  win::HINSTANCE previous_resources_ = nullptr;
  std::filesystem::path screenshots_;
};

}  // namespace wizard_testing

#endif  // WIZARD_TESTING_WIZARD_SCREEN_H_
