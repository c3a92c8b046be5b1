/*
 * Opens message boxes with no person present: the test gives Responder rules that pick a button,
 * the call returns that answer, and Responder keeps a record of what was shown. A box that no rule
 * matches is answered by its default button. The application box also depends on the main window
 * and application name, which its test sets beforehand and clears afterwards.
 */
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

using MessageBoxTest = testing::GuiTest;

TEST_F(MessageBoxTest, ButtonSetsIconsAndAnswers) {
  struct Case {
    win::UINT type;
    int scripted;  // 0: none, the default button answers
    std::vector<std::string> buttons;
    int answer;
  } cases[] = {
      {win::MB_OK, 0, {"OK"}, win::IDOK},
      {win::MB_OKCANCEL | win::MB_ICONWARNING, win::IDCANCEL, {"OK", "Cancel"}, win::IDCANCEL},
      {win::MB_YESNO | win::MB_ICONQUESTION, win::IDNO, {"&Yes", "&No"}, win::IDNO},
      {win::MB_YESNOCANCEL | win::MB_DEFBUTTON3, 0, {"&Yes", "&No", "Cancel"}, win::IDCANCEL},
      {win::MB_ABORTRETRYIGNORE | win::MB_ICONERROR | win::MB_DEFBUTTON2,
       0,
       {"&Abort", "&Retry", "&Ignore"},
       win::IDRETRY},
      {win::MB_RETRYCANCEL | win::MB_ICONINFORMATION,
       win::IDRETRY,
       {"&Retry", "Cancel"},
       win::IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Resetting drops the previous case's rules and records, so exactly one shown box is expected
    // each time.
    Responder::Instance().Reset();
    // The type number names the folder, which keeps the screenshots of different cases apart.
    Responder::Instance().SetScreenshotFolder(screenshots_ / std::to_string(c.type));
    if (c.scripted)
      Responder::Instance().AnswerNextBox("disk", c.scripted);
    EXPECT_EQ(win::MessageBox(nullptr, "Insert the next disk.", "Copy", c.type), c.answer);
    auto shown = Responder::Instance().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].message_box);
    EXPECT_EQ(shown[0].caption, "Copy");
    EXPECT_EQ(shown[0].text, "Insert the next disk.");
    EXPECT_EQ(shown[0].buttons, c.buttons);
    // The mask keeps the icon bits and drops those for the button set and the default button.
    EXPECT_EQ(shown[0].icon, c.type & win::MB_ICONMASK);
    EXPECT_EQ(shown[0].answer, c.answer);
    EXPECT_TRUE(std::filesystem::exists(shown[0].screenshot));
  }
}

TEST_F(MessageBoxTest, RulesAnswerTheBoxWhoseTextTheyNameInOrder) {
  // "first box" does not contain "second", so the later "box" rule answers it and is used up.
  // "second box" then takes the rule still waiting. No rule is left for the third box, so its
  // second button, No, answers.
  Responder::Instance().AnswerNextBox("second", win::IDNO);
  Responder::Instance().AnswerNextBox("box", win::IDYES);
  EXPECT_EQ(win::MessageBox(nullptr, "first box", "", win::MB_YESNO), win::IDYES);
  EXPECT_EQ(win::MessageBox(nullptr, "second box", "", win::MB_YESNO), win::IDNO);
  EXPECT_EQ(win::MessageBox(nullptr, "third box", "", win::MB_YESNO | win::MB_DEFBUTTON2),
            win::IDNO);
}

// Records the WM_ENABLE messages it gets.
class MainWindow : public mfc::CWnd {
 public:
  std::vector<win::WPARAM> enables;

 protected:
  // The message still goes to the base class, so recording does not change how the window behaves.
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    if (message == win::WM_ENABLE)
      enables.push_back(wparam);
    return CWnd::WindowProc(message, wparam, lparam);
  }
};

TEST_F(MessageBoxTest, ApplicationBoxDisablesTheMainWindowWhileOpen) {
  MainWindow main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", win::WS_POPUP | win::WS_VISIBLE,
                            win::RECT{0, 0, 200, 100}, nullptr, 0));
  // AfxMessageBox is given neither owner nor caption and takes both from these two settings.
  SetMainWindow(&main);
  SetAppName("Sample application");
  Responder::Instance().AnswerNextBox("Keep", win::IDCANCEL);
  EXPECT_EQ(mfc::AfxMessageBox("Keep going?", win::MB_OKCANCEL), win::IDCANCEL);
  // One disable when the box opens and one enable when it closes, in that order.
  EXPECT_EQ(main.enables, (std::vector<win::WPARAM>{win::FALSE, win::TRUE}));
  EXPECT_TRUE(main.IsWindowEnabled());
  auto shown = Responder::Instance().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Sample application");
  // The setting points at a local window, so it is cleared before that window goes away.
  SetMainWindow(nullptr);
  SetAppName("");
  main.DestroyWindow();
}

TEST_F(MessageBoxTest, BeepsAreRecordedOnly) {
  win::MessageBeep(win::MB_ICONQUESTION);
  win::MessageBeep(0);
  EXPECT_EQ(Responder::Instance().Beeps(), (std::vector<win::UINT>{win::MB_ICONQUESTION, 0}));
}

}  // namespace
}  // namespace ui
