/*
 * Runs the engine's message dialogs without a user. A test first hands ui::Responder a handler or
 * an answer, then opens the dialog; the handler looks at the open window and presses a button,
 * which lets the modal call return. After that the test checks the answer and what the responder
 * recorded as shown or beeped. The order matters, because DoModal blocks until something ends the
 * dialog.
 */
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/icons.h"
#include "platform/ui/wnd.h"
#include "shared/ui/file_ctrl_dialog.h"
#include "shared/ui/message_check_box.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/tests/ui_fixture.h"

namespace {

using DialogsTest = EngineUiTest;

// Values copied out of a dialog while it is open, since its windows are gone once DoModal has
// returned.
struct Seen {
  std::string first, second;
  // Starts as true so that a test expecting a hidden button fails when its handler never ran.
  bool second_visible = true;
  int first_left = 0, client_width = 0, first_width = 0;
  win::HICON icon = nullptr;
};

Seen Look(win::HWND dialog) {
  Seen seen;
  char text[64] = {};
  win::GetDlgItemText(dialog, win::IDOK, text, sizeof text);
  seen.first = text;
  win::GetDlgItemText(dialog, win::IDCANCEL, text, sizeof text);
  seen.second = text;
  seen.second_visible = win::IsWindowVisible(win::GetDlgItem(dialog, win::IDCANCEL));
  win::RECT button{}, client{};
  win::GetWindowRect(win::GetDlgItem(dialog, win::IDOK), &button);
  // Passing 2 points converts both corners of the rectangle from screen to client coordinates,
  // which makes it comparable with the client width.
  win::MapWindowPoints(nullptr, dialog, reinterpret_cast<win::POINT*>(&button), 2);
  win::GetClientRect(dialog, &client);
  seen.first_left = button.left;
  seen.first_width = button.right - button.left;
  // A client rectangle starts at 0, so its right edge is the width.
  seen.client_width = client.right;
  seen.icon = reinterpret_cast<win::HICON>(
      win::SendDlgItemMessage(dialog, MessageCheckBox::kIconId, win::STM_GETICON, 0, 0));
  return seen;
}

TEST_F(DialogsTest, MessageCheckBoxOfOkShowsOneCentredButton) {
  Seen seen;
  ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
    seen = Look(dialog);
    // The check box comes first, because pressing OK ends the dialog.
    ui::PressButton(dialog, MessageCheckBox::kCheckBoxId);
    ui::PressButton(dialog, win::IDOK);
  });
  MessageCheckBox box(nullptr, "The copy is done.", win::MB_OK);
  EXPECT_EQ(box.DoModal(), win::IDOK);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(seen.first, "OK");
  EXPECT_FALSE(seen.second_visible);
  // The same rounding down as an integer division: a client width of 201 and a button of 50 give
  // 75.
  EXPECT_EQ(seen.first_left, (seen.client_width - seen.first_width) / 2);
  EXPECT_EQ(seen.icon, nullptr);
  auto shown = ui::Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The copy is done.");
  EXPECT_TRUE(std::filesystem::exists(shown[0].screenshot));
}

TEST_F(DialogsTest, MessageCheckBoxOfYesNoAnswersYesOrNoWithTheCheckState) {
  // The two buttons keep the ids IDOK and IDCANCEL under the labels Yes and No; DoModal turns them
  // into IDYES and IDNO. The check state must come through with either answer.
  struct Case {
    int pressed;
    bool check;
    int answer;
  } cases[] = {{win::IDOK, false, win::IDYES}, {win::IDCANCEL, true, win::IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    Seen seen;
    ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
      seen = Look(dialog);
      if (c.check)
        ui::PressButton(dialog, MessageCheckBox::kCheckBoxId);
      ui::PressButton(dialog, c.pressed);
    });
    MessageCheckBox box(nullptr, "Replace the file?", win::MB_YESNO | win::MB_ICONQUESTION);
    EXPECT_EQ(box.DoModal(), c.answer);
    EXPECT_EQ(box.IsChecked(), c.check);
    EXPECT_EQ(seen.first, "&Yes");
    EXPECT_EQ(seen.second, "&No");
    EXPECT_TRUE(seen.second_visible);
    // System icons are shared, so loading one again gives the same handle and the handles can be
    // compared.
    EXPECT_EQ(seen.icon, win::LoadIcon(nullptr, win::IDI_QUESTION));
  }
  // One beep for each pass of the loop; the record runs on over both cases.
  EXPECT_EQ(ui::Responder::Instance().Beeps(),
            (std::vector<win::UINT>{win::MB_ICONQUESTION, win::MB_ICONQUESTION}));
}

TEST_F(DialogsTest, QuietModeAnswersByButtonSetWithoutShowing) {
  QuorDialog::SetQuiet(true);
  // Quiet mode gives the first button of each set, except that Retry and Cancel give Cancel. An
  // icon flag such as MB_ICONERROR does not change the answer.
  struct Case {
    win::UINT type;
    int answer;
  } cases[] = {
      {win::MB_OK, win::IDOK},
      {win::MB_OKCANCEL, win::IDOK},
      {win::MB_ABORTRETRYIGNORE, win::IDABORT},
      {win::MB_YESNOCANCEL, win::IDYES},
      {win::MB_YESNO | win::MB_ICONERROR, win::IDYES},
      {win::MB_RETRYCANCEL, win::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(QuorMessageBox("Go on?", c.type).GetAnswer(), c.answer);
    EXPECT_EQ(MessageCheckBox(nullptr, "Go on?", c.type).DoModal(), c.answer);
  }
  // An answer alone would not prove quiet mode, so the records must also show no window and no
  // sound.
  EXPECT_TRUE(ui::Responder::Instance().Shown().empty());
  EXPECT_TRUE(ui::Responder::Instance().Beeps().empty());
}

// Opens a second box from inside the first: the main window stays disabled until the outer one
// ends.
class MainWindow : public mfc::CWnd {};

TEST_F(DialogsTest, NestedMessageBoxesKeepTheMainWindowDisabledUntilTheOuterEnds) {
  MainWindow main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", win::WS_POPUP | win::WS_VISIBLE,
                            win::RECT{0, 0, 300, 200}, nullptr, 0));
  ui::SetMainWindow(&main);
  bool disabled_after_inner = false;
  int inner_answer = 0;
  // Prepared before the outer box opens, because the inner one runs to its end inside the outer
  // handler.
  ui::Responder::Instance().AnswerNextBox("inner", win::IDNO);
  // The outer box is a dialog box of the engine: its answer is given after the inner box ran.
  ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
    inner_answer = QuorMessageBox("inner question", win::MB_YESNO).GetAnswer();
    // Read after the inner box has ended and before the outer one does: the moment when an inner
    // box that enabled the window by itself would show.
    disabled_after_inner = !main.IsWindowEnabled();
    ui::PressButton(dialog, win::IDOK);
  });
  EXPECT_EQ(MessageCheckBox(nullptr, "outer", win::MB_OKCANCEL).DoModal(), win::IDOK);
  EXPECT_EQ(inner_answer, win::IDNO);
  EXPECT_TRUE(disabled_after_inner);
  EXPECT_TRUE(main.IsWindowEnabled());
  // Both loops must have been counted out again, the nested one included.
  EXPECT_EQ(QuorDialog::GetRunningLoopCount(), 0);
  // Two boxes one after the other leave it enabled too.
  EXPECT_EQ(QuorMessageBox("first", win::MB_OK).GetAnswer(), win::IDOK);
  EXPECT_EQ(QuorMessageBox("second", win::MB_OK).GetAnswer(), win::IDOK);
  EXPECT_TRUE(main.IsWindowEnabled());
  // main is a local object, so it is taken back as main window before it is destroyed.
  ui::SetMainWindow(nullptr);
  main.DestroyWindow();
}

TEST_F(DialogsTest, FileCtrlPromptGoesOverTheOpenDialogElseAWarningBox) {
  win::HWND owner = nullptr;
  win::HWND prompt_owner = nullptr;
  ui::Responder::Instance().OnNextDialog("", [&](win::HWND dialog) {
    owner = dialog;
    // Registered while the first dialog is open, so it serves the prompt that ShowFileCtrlDialog
    // opens next.
    ui::Responder::Instance().OnNextDialog("", [&](win::HWND prompt) {
      prompt_owner = win::GetWindow(prompt, win::GW_OWNER);
      ui::PressButton(prompt, win::IDCANCEL);
    });
    // Returns only after the prompt's handler has pressed Cancel; the outer dialog is still open
    // then and needs its own OK.
    EXPECT_EQ(ShowFileCtrlDialog("Insert disk 2."), win::IDCANCEL);
    ui::PressButton(dialog, win::IDOK);
  });
  MessageCheckBox(nullptr, "open", win::MB_OK).DoModal();
  auto shown = ui::Responder::Instance().Shown();
  // Records are in the order of opening: 0 is the outer dialog, 1 the prompt.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[1].message_box);
  EXPECT_EQ(shown[1].text, "Insert disk 2.");
  EXPECT_EQ(shown[1].caption, "Varnell Tan Pro");
  EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(prompt_owner, owner);

  // Clears the two records above, so the next count starts from none. With no dialog open, the
  // same function now shows a message box with a warning icon.
  ui::Responder::Instance().Reset();
  ui::Responder::Instance().AnswerNextBox("disk 3", win::IDCANCEL);
  EXPECT_EQ(ShowFileCtrlDialog("Insert disk 3."), win::IDCANCEL);
  shown = ui::Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].message_box);
  EXPECT_EQ(shown[0].icon, win::MB_ICONWARNING);
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

}  // namespace
