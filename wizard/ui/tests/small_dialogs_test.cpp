// The password prompt and the About box, each run as the user sees it.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <string>
#include <thread>

#include "platform/ui/input.h"
#include "wizard/ui/grell_about_dialog.h"
#include "wizard/ui/grell_client_password_dlg.h"
#include "wizard/ui/product_text.h"
#include "wizard/ui/tests/wizard_ui_fixture.h"

namespace {

using SmallDialogsTest = wizard_ui_testing::WizardUiTest;

TEST_F(SmallDialogsTest, PasswordPromptKeepsEightCharacters) {
  ui::Responder::Instance().AnswerNextBox("must not exceed", win::IDOK);
  ui::Responder::Instance().OnNextDialog("Enter Password", [](win::HWND dialog) {
    EXPECT_FALSE(win::IsWindowVisible(win::GetDlgItem(dialog, 3783)));
    win::HWND edit = win::GetDlgItem(dialog, 3741);
    ui::TypeText(edit, "123456789");
    char typed[32] = {};
    win::GetDlgItemText(dialog, 3741, typed, sizeof typed);
    EXPECT_STREQ(typed, "");
    ui::TypeText(edit, "secret");
    ui::PressButton(dialog, win::IDOK);
  });
  GrellClientPasswordDlg prompt(GrellClientPasswordDlg::kFirstRequest);
  EXPECT_EQ(prompt.DoModal(), win::IDOK);
  EXPECT_EQ(prompt.GetPassword(), "secret");

  bool told = false;
  for (const ui::ShownWindow& window : ui::Responder::Instance().Shown())
    told = told || (window.message_box && window.text == "Password must not exceed 8 characters.");
  EXPECT_TRUE(told);
}

TEST_F(SmallDialogsTest, PasswordPromptAfterAWrongPassword) {
  ui::Responder::Instance().OnNextDialog("Enter Password", [](win::HWND dialog) {
    EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(dialog, 3783)));
    char prompt[128] = {};
    win::GetDlgItemText(dialog, 3742, prompt, sizeof prompt);
    EXPECT_STREQ(prompt, "Re-enter source system's password:");
    ui::PressButton(dialog, win::IDCANCEL);
  });
  GrellClientPasswordDlg prompt(GrellClientPasswordDlg::kFirstRequest);
  prompt.SetPromptKind(GrellClientPasswordDlg::kAfterWrongPassword);
  EXPECT_EQ(prompt.DoModal(), win::IDCANCEL);
  ASSERT_EQ(ui::Responder::Instance().Shown().size(), 1u);
  EXPECT_FALSE(ui::Responder::Instance().Shown()[0].screenshot.empty());
}

TEST_F(SmallDialogsTest, ProductTextComesFromTheVersionBlock) {
  ProductText product = MakeProductText("Z:" VRNL_BIN_DIR "/VRNLProResource.dll");
  EXPECT_EQ(product.text,
            "Varnell Tan Pro v1.0.0.1\r\nCopyright (C) Talvora Systems. All rights reserved.");
  EXPECT_EQ(product.version_line, "version 1.0.0.1");

  ProductText fallback = MakeProductText("Z:" VRNL_BIN_DIR "/Missing.dll");
  EXPECT_EQ(fallback.text.rfind("Varnell Tan Pro v1.0\r\n", 0), 0u);
  EXPECT_TRUE(fallback.version_line.empty());
}

TEST_F(SmallDialogsTest, AboutBoxShowsTheProductAndClosesOnAKey) {
  QImage shot;
  ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
    shot = Shot(dialog, "about");
    ui::PressKey(dialog, 'A');
  });
  GrellAboutDialog about;
  EXPECT_EQ(about.DoModal(), win::IDOK);
  ASSERT_FALSE(shot.isNull());

  // The version line in COLORREF 8201 in the right half; the product text in black at the
  // bottom, inside the margins.
  int version = 0, product = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QRgb pixel = shot.pixel(x, y) & 0xFFFFFF;
      version += pixel == (qRgb(215, 215, 255) & 0xFFFFFF) && x > shot.width() / 2;
      product += pixel == 0 && y > shot.height() - 60 && x >= 14;
    }
  EXPECT_GT(version, 0);
  EXPECT_GT(product, 0);

  // A click closes it too.
  ui::Responder::Instance().OnNextDialog("", [](win::HWND dialog) { ui::ClickAt(dialog, 5, 5); });
  EXPECT_EQ(GrellAboutDialog().DoModal(), win::IDOK);
}

// The credits: nothing before the start delay ends; then, a second apart, the lines have risen.
TEST_F(SmallDialogsTest, AboutBoxCreditsScrollUpAfterTheStartDelay) {
  // The first row that is not the background (COLORREF 8202, white), or the height.
  auto top_of_text = [](const QImage& shot) {
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if ((shot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
          return y;
    return shot.height();
  };
  // Runs the dialog's timers for `milliseconds`.
  auto run_for = [](int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      ui::ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  QImage waiting, first, second;
  ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
    win::HWND credits = win::GetDlgItem(dialog, 8400);
    run_for(300);
    waiting = Shot(credits, "waiting");
    // The start delay (15 seconds) ends now.
    win::SendMessage(credits, win::WM_TIMER, 151, 0);
    // 70 ms a step: the first line has risen into view after 14 empty steps and some more.
    run_for(2000);
    first = Shot(credits, "first");
    run_for(1000);
    second = Shot(credits, "second");
    ui::PressKey(dialog, win::VK_SPACE);
  });
  GrellAboutDialog about;
  EXPECT_EQ(about.DoModal(), win::IDOK);
  ASSERT_FALSE(second.isNull());
  // Before the delay ends the text area is plain: nothing scrolled yet.
  QImage plain(waiting.size(), waiting.format());
  plain.fill(waiting.pixel(0, 0));
  EXPECT_EQ(waiting, plain);
  int before = top_of_text(first), after = top_of_text(second);
  EXPECT_LT(before, first.height());
  EXPECT_GE(before - after, 5);
  EXPECT_LE(before - after, 20);
}

}  // namespace
