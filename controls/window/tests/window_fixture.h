// The fixture of the control windows' tests: the GUI on the offscreen platform, a parent window
// that records what its children tell it, and a screenshot folder per test.
#ifndef CONTROLS_WINDOW_TESTS_WINDOW_FIXTURE_H_
#define CONTROLS_WINDOW_TESTS_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/dc.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/gui.h"
#include "platform/ui/responder.h"
#include "platform/ui/tests/recording_parent.h"

class ControlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGui();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    screenshots_ = std::filesystem::path(VRNL_BINARY_DIR) / "screenshots" /
                   (std::string(test->test_suite_name()) + "." + test->name());
    std::filesystem::remove_all(screenshots_);
    parent_ = std::make_unique<ui::testing::RecordingParent>(360, 260);
  }
  void TearDown() override { ui::ProcessPendingEvents(); }

  // Runs the posted messages, and those they post, until none is left.
  static void Settle() {
    for (int round = 0; round < 20; ++round)
      ui::ProcessPendingEvents();
  }
  // A line of the stock GUI font, the empty texts' font.
  static int StockLine() {
    mfc::CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectStockObject(win::DEFAULT_GUI_FONT);
    win::TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    return static_cast<int>(metrics.tmHeight);
  }
  // Saves a screenshot of the parent and returns it as a picture.
  QImage Shot(const std::string& name) {
    std::filesystem::path file = screenshots_ / (name + ".png");
    EXPECT_TRUE(ui::SaveScreenshot(*parent_, file));
    return QImage(QString::fromStdString(file.string()));
  }

  std::filesystem::path screenshots_;
  std::unique_ptr<ui::testing::RecordingParent> parent_;
};

#endif  // CONTROLS_WINDOW_TESTS_WINDOW_FIXTURE_H_
