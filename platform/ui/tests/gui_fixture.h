// The fixture of the GUI layer's tests: a fresh responder that saves a screenshot of every box
// and dialog under the build folder, and the sample resource library.
#ifndef PLATFORM_UI_TESTS_GUI_FIXTURE_H_
#define PLATFORM_UI_TESTS_GUI_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/win/library.h"

namespace ui::testing {

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGui();
    Responder::Instance().Reset();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    screenshots_ = std::filesystem::path(VRNL_BINARY_DIR) / "screenshots" /
                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(screenshots_);
    Responder::Instance().SetScreenshotFolder(screenshots_);
    sample_ = win::LoadLibrary("VrnlUiSample.dll");
    ASSERT_TRUE(sample_);
  }
  void TearDown() override {
    Responder::Instance().SetScreenshotFolder({});
    ProcessPendingEvents();
    win::FreeLibrary(sample_);
  }

  win::HMODULE sample_ = nullptr;
  std::filesystem::path screenshots_;
};

}  // namespace ui::testing

#endif  // PLATFORM_UI_TESTS_GUI_FIXTURE_H_
