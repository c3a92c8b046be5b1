/*
 * Runs a dialog made from a resource template and checks what it shows, returns and stores. Modal
 * runs are steered by handlers given to the Responder before DoModal, because DoModal blocks until
 * the dialog ends; a handler receives the live window and can fill fields and press buttons. Two
 * tests bring in a second thread, one to drive the dialog with messages and one to open it. The
 * last two create windows straight from the template, to measure them and to try shortened
 * template data.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

#include "platform/res/resource.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/win/error.h"

namespace ui {
namespace {

// These ids must match the dialog template and its controls in the sample_ module.
constexpr win::UINT kSettings = 200;
constexpr int kKeepColours = 103;
constexpr int kName = 104;

// Ties two controls to members. The same exchange runs in both directions: members to controls
// when the dialog opens, and back when it ends with OK.
class SettingsDialog : public mfc::CDialog {
 public:
  explicit SettingsDialog(win::HINSTANCE resources) : CDialog(kSettings, nullptr, resources) {}

  std::string name;
  int keep_colours = win::BST_CHECKED;

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override {
    mfc::DDX_Text(exchange, kName, name);
    mfc::DDX_Check(exchange, kKeepColours, keep_colours);
  }
};

using DialogTest = testing::GuiTest;

TEST_F(DialogTest, TemplateDialogExchangesItsDataAndEndsWithThePressedButton) {
  std::string shown_name;
  // 99 is not a button state, so the check further down fails if the handler never ran.
  win::UINT shown_check = 99;
  Responder::Instance().OnNextDialog("Sample settings", [&](win::HWND dialog) {
    char text[64] = {};
    win::GetDlgItemText(dialog, kName, text, sizeof text);
    shown_name = text;
    shown_check = win::IsDlgButtonChecked(dialog, kKeepColours);
    win::SetDlgItemText(dialog, kName, "Bo");
    // The box starts checked, from the member's initial value, so one press clears it and
    // keep_colours must come back as BST_UNCHECKED.
    PressButton(dialog, kKeepColours);
    PressButton(dialog, win::IDOK);
  });
  SettingsDialog dialog(sample_);
  dialog.name = "Ann";
  EXPECT_EQ(dialog.DoModal(), win::IDOK);
  EXPECT_EQ(shown_name, "Ann");
  EXPECT_EQ(shown_check, win::BST_CHECKED);
  EXPECT_EQ(dialog.name, "Bo");
  EXPECT_EQ(dialog.keep_colours, win::BST_UNCHECKED);
  // The dialog object outlives its window, and its handle is null again once the window has ended.
  EXPECT_EQ(dialog.m_hWnd, nullptr);

  auto shown = Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].message_box);
  EXPECT_EQ(shown[0].caption, "Sample settings");
  EXPECT_EQ(shown[0].text, "Choose the settings to keep");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(shown[0].answer, win::IDOK);
  EXPECT_TRUE(std::filesystem::exists(shown[0].screenshot));
}

// With no handler set, the dialog must still end by itself, as if Cancel had been pressed.
TEST_F(DialogTest, UnansweredDialogIsCancelledAndKeepsItsData) {
  SettingsDialog dialog(sample_);
  dialog.name = "Ann";
  EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
  EXPECT_EQ(dialog.name, "Ann");
}

TEST_F(DialogTest, AnotherThreadFindsAndDrivesTheDialogWithMessages) {
  std::promise<void> shown;
  // Only signals that the dialog is up and presses nothing, which leaves it open for the driver
  // thread. A promise can be set once, so this handler must run for a single dialog.
  Responder::Instance().OnNextDialog("Sample settings", [&](win::HWND) { shown.set_value(); });
  std::string found_class;
  bool enumerated = false;
  std::thread driver([&] {
    shown.get_future().wait();
    win::HWND dialog = win::FindWindow("#32770", "Sample settings");
    char class_name[64] = {};
    win::GetClassName(dialog, class_name, sizeof class_name);
    found_class = class_name;
    // The callback is a plain function pointer and cannot capture, so the flag travels as a
    // pointer in the LPARAM. Returning TRUE keeps the enumeration going.
    win::EnumWindows(
        [](win::HWND hwnd, win::LPARAM found) -> win::BOOL {
          char name[64] = {};
          win::GetClassName(hwnd, name, sizeof name);
          if (std::string_view(name) == "#32770")
            *reinterpret_cast<bool*>(found) = true;
          return win::TRUE;
        },
        reinterpret_cast<win::LPARAM>(&enumerated));
    win::SetWindowText(win::GetDlgItem(dialog, kName), "Cy");
    // The command message that a click on OK sends to its parent, here sent from another thread
    // without touching the button.
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, win::BN_CLICKED), 0);
  });
  SettingsDialog dialog(sample_);
  win::INT_PTR result = dialog.DoModal();
  // The driver writes found_class and enumerated without a lock, so they may be read only after
  // the join.
  driver.join();
  EXPECT_EQ(result, win::IDOK);
  EXPECT_EQ(found_class, "#32770");
  EXPECT_TRUE(enumerated);
  EXPECT_EQ(dialog.name, "Cy");
}

TEST_F(DialogTest, DialogFromAnotherThreadRunsOnTheGuiThread) {
  Responder::Instance().OnNextDialog("Sample settings", [](win::HWND dialog) {
    EXPECT_TRUE(IsGuiThread());
    PressButton(dialog, win::IDOK);
  });
  // Zero stands for "not finished yet", which works because IDOK is not zero. It is atomic because
  // the worker stores it while this thread polls it.
  std::atomic<win::INT_PTR> result = 0;
  std::thread worker([&] {
    SettingsDialog dialog(sample_);
    result = dialog.DoModal();
  });
  // The dialog runs on this thread, so events must be handled here until the worker has its
  // answer; joining first would leave both threads waiting.
  while (result == 0)
    ProcessPendingEvents();
  worker.join();
  EXPECT_EQ(result, win::IDOK);
}

TEST_F(DialogTest, ControlsAreMadeInDialogUnitsWithTheirIcon) {
  win::HWND dialog =
      win::CreateDialogParam(sample_, win::MAKEINTRESOURCE(kSettings), nullptr, nullptr, 0);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(win::IsWindowVisible(dialog));
  win::RECT client{};
  win::GetClientRect(dialog, &client);
  // 200 x 100 dialog units of its 8-point font (11 pixels), as the installed font measures:
  // a unit is a quarter of the letters' average width across and an eighth of a line down.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  // Dividing the width of 52 letters by 26 gives twice the average, and (n + 1) / 2 then rounds it
  // to the nearest pixel. A total of 286 gives 11 and then 6, for an average of 5.5; 200 units
  // across would then be 300 pixels.
  const int base_width = (letters / 26 + 1) / 2;
  EXPECT_EQ(client.right, std::lround(200 * base_width / 4.0));
  EXPECT_EQ(client.bottom, std::lround(100 * metrics.height() / 8.0));
  win::LOGFONT dialog_font{};
  win::GetObject(reinterpret_cast<win::HGDIOBJ>(win::SendMessage(dialog, win::WM_GETFONT, 0, 0)),
                 sizeof dialog_font, &dialog_font);
  // A negative lfHeight is the height of the characters themselves, without the line's internal
  // leading.
  EXPECT_EQ(dialog_font.lfHeight, -11);
  win::HWND icon = win::GetDlgItem(dialog, 101);
  EXPECT_TRUE(win::SendMessage(icon, win::STM_GETICON, 0, 0));
  // The tab order skips the static texts and disabled controls.
  win::HWND check = win::GetDlgItem(dialog, kKeepColours);
  win::HWND edit = win::GetDlgItem(dialog, kName);
  EXPECT_EQ(win::GetNextDlgTabItem(dialog, check, win::FALSE), edit);
  win::EnableWindow(edit, win::FALSE);
  EXPECT_EQ(win::GetNextDlgTabItem(dialog, check, win::FALSE), win::GetDlgItem(dialog, win::IDOK));
  // TRUE searches backwards. The check box comes first in the tab order, so the search goes round
  // to the last button, Cancel.
  EXPECT_EQ(win::GetNextDlgTabItem(dialog, check, win::TRUE),
            win::GetDlgItem(dialog, win::IDCANCEL));
  EXPECT_TRUE(win::DestroyWindow(dialog));
  // Destroying the dialog also destroys its child windows.
  EXPECT_FALSE(win::IsWindow(icon));
}

TEST_F(DialogTest, CutTemplatesAreRefused) {
  win::HRSRC resource = win::FindResource(sample_, win::MAKEINTRESOURCE(kSettings), win::RT_DIALOG);
  ASSERT_TRUE(resource);
  const void* data = win::LockResource(win::LoadResource(sample_, resource));
  win::DWORD size = win::SizeofResource(sample_, resource);
  // The lengths run from nothing at all to a single missing byte; even that last one must be
  // refused rather than read past the end.
  for (win::DWORD cut : {0u, 10u, 20u, size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    // Cleared on each round, so that an error left by the previous length cannot satisfy the
    // check.
    win::SetLastError(0);
    EXPECT_FALSE(win::CreateDialogIndirectParam(sample_, data, cut, nullptr, nullptr, 0));
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_DATA);
  }
}

}  // namespace
}  // namespace ui
