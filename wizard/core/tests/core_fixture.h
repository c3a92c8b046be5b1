// The wizard core's tests: the engine double's machine, the wizard's resource library as the
// resource handle, and a fresh responder that saves a screenshot of every box and dialog.
#ifndef WIZARD_CORE_TESTS_CORE_FIXTURE_H_
#define WIZARD_CORE_TESTS_CORE_FIXTURE_H_

#include "platform/res/afx_resource.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace core_testing {

class CoreTest : public driver_testing::DoubleEngineTest {
 protected:
  void SetUp() override {
    DoubleEngineTest::SetUp();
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
  void TearDown() override {
    // The accessor holds the last driver attached; it goes with the test.
    GrellOptionsManager::ReleaseInstance();
    ui::Responder::Instance().SetScreenshotFolder({});
    ui::ProcessPendingEvents();
    mfc::AfxSetResourceHandle(previous_resources_);
    win::FreeLibrary(resources_);
    DoubleEngineTest::TearDown();
  }

  // The boxes and the prompts shown, as "box:TEXT" or "dialog:CAPTION". The progress dialog,
  // which may close before it is seen, is left out.
  static std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const ui::ShownWindow& window : ui::Responder::Instance().Shown()) {
      if (window.message_box)
        shown.push_back("box:" + window.text);
      else if (window.caption != "Varnell Tan Pro")
        shown.push_back("dialog:" + window.caption);
    }
    return shown;
  }

  win::HMODULE resources_ = nullptr;
  win::HINSTANCE previous_resources_ = nullptr;
  std::filesystem::path screenshots_;
};

}  // namespace core_testing

#endif  // WIZARD_CORE_TESTS_CORE_FIXTURE_H_
