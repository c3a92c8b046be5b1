// The fixture of the wizard's window tests: a sample machine, the wizard's resource library as
// the resource handle, a fresh responder that saves a screenshot of every box and dialog, and a
// visible host window to put controls on.
#ifndef WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_
#define WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "platform/res/afx_resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/ui/wnd.h"
#include "platform/win/library.h"
#include "platform/win/tests/test_machine.h"

namespace wizard_ui_testing {

// The pixels of the bitmap selected into `dc`, for comparing with a screenshot.
inline QImage ImageOfDc(mfc::CDC* dc, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      win::COLORREF c = dc->GetPixel(x, y);
      image.setPixel(x, y, qRgb(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)));
    }
  return image;
}

class WizardUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    host_.DestroyWindow();
    ui::Responder::Instance().SetScreenshotFolder({});
    ui::ProcessPendingEvents();
    mfc::AfxSetResourceHandle(previous_resources_);
    win::FreeLibrary(resources_);
  }

  // A visible window of that client size at the top left of the screen.
  mfc::CWnd* Host(int width = 320, int height = 240) {
    if (!host_.m_hWnd)
      host_.CreateEx(0, nullptr, "Host", win::WS_POPUP | win::WS_VISIBLE,
                     win::RECT{0, 0, width, height}, nullptr, 0);
    return &host_;
  }

  // The window as it shows now, saved under the test's screenshot folder.
  QImage Shot(win::HWND window, const std::string& name) {
    ui::ProcessPendingEvents();
    std::filesystem::path file = screenshots_ / (name + ".png");
    EXPECT_TRUE(ui::SaveScreenshot(window, file)) << name;
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
  }

  win::testing::TestMachine machine_;
  win::HMODULE resources_ = nullptr;
  win::HINSTANCE previous_resources_ = nullptr;
  std::filesystem::path screenshots_;
  mfc::CWnd host_;
};

}  // namespace wizard_ui_testing

#endif  // WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_
