// The fixture of the wizard's window tests: a sample machine, the wizard's screen, and a visible
// host window to put controls on.
#ifndef WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_
#define WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"
#include "platform/win/tests/test_machine.h"
#include "wizard/testing/wizard_screen.h"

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
  void SetUp() override { screen_.Open(); }

  void TearDown() override {
    host_.DestroyWindow();
    screen_.Close();
  }

  // A visible window of that client size at the top left of the screen.
  mfc::CWnd* Host(int width = 320, int height = 240) {
    if (!host_.m_hWnd)
      host_.CreateEx(0, nullptr, "Host", win::WS_POPUP | win::WS_VISIBLE,
                     win::RECT{0, 0, width, height}, nullptr, 0);
    return &host_;
  }

  QImage Shot(win::HWND window, const std::string& name) { return screen_.Shot(window, name); }
  win::HMODULE Resources() const { return screen_.GetResources(); }

  win::testing::TestMachine machine_;
  wizard_testing::WizardScreen screen_;
  mfc::CWnd host_;
};

}  // namespace wizard_ui_testing

#endif  // WIZARD_UI_TESTS_WIZARD_UI_FIXTURE_H_
