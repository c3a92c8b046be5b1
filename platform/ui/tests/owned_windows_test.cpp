// Message boxes, dialogs and owned pop-up windows stay above the window that owns them: the
// window system is told (transient for, dialog type) and the layer's own z-order keeps them over
// their owner when the owner is brought to the top.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string>

#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

constexpr win::UINT kSampleDialog = 200;  // "Sample settings"

using OwnedWindowsTest = testing::GuiTest;

struct OwnedCheck {
  win::HWND owner = nullptr;
  bool owner_is_gw_owner = false;
  bool transient_for_owner = false;
  bool dialog_type = false;
  bool above_after_owner_raised = false;
};

int ZIndex(win::HWND window) {
  const auto& windows = TopLevelWindows();
  return static_cast<int>(std::find(windows.begin(), windows.end(), window) - windows.begin());
}

// What the window shows of its owner while it is open: called on the owned window.
OwnedCheck Check(win::HWND owned, win::HWND owner) {
  OwnedCheck check;
  check.owner_is_gw_owner = win::GetWindow(owned, win::GW_OWNER) == owner;
  WindowState* state = FindWindowState(owned);
  WindowState* owner_state = FindWindowState(owner);
  if (state && state->widget && owner_state && owner_state->widget) {
    QWindow* window = state->widget->windowHandle();
    check.transient_for_owner =
        window && window->transientParent() == owner_state->widget->window()->windowHandle();
    check.dialog_type = state->widget->windowType() == Qt::Dialog;
  }
  // The owner comes to the front, as a page coming to the front does; its box stays above.
  win::SetForegroundWindow(owner);
  win::BringWindowToTop(owner);
  check.above_after_owner_raised = ZIndex(owned) < ZIndex(owner);
  return check;
}

class DialogOfSample : public mfc::CDialog {
 public:
  DialogOfSample(win::HMODULE sample, mfc::CWnd* parent) : CDialog(kSampleDialog, parent, sample) {}
};

TEST_F(OwnedWindowsTest, BoxesDialogsAndPopupsAreOwnedAndStayAboveTheirOwner) {
  mfc::CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", win::WS_POPUP | win::WS_VISIBLE,
                            win::RECT{0, 0, 300, 200}, nullptr, 0));
  SetMainWindow(&main);
  mfc::CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "Other", win::WS_POPUP | win::WS_VISIBLE,
                             win::RECT{0, 0, 100, 100}, nullptr, 0));

  struct Case {
    const char* name;
    std::function<void(std::function<void(win::HWND)>)> open;
  };
  const Case cases[] = {
      {"message box",
       [&](auto seen) {
         Responder::Instance().AnswerNextBox("Stop", win::IDNO,
                                             [seen] { seen(CurrentModalWindow()); });
         win::MessageBox(main.m_hWnd, "Stop now?", "Sample", win::MB_YESNO);
       }},
      {"application box",
       [&](auto seen) {
         Responder::Instance().AnswerNextBox("Stop", win::IDNO,
                                             [seen] { seen(CurrentModalWindow()); });
         mfc::AfxMessageBox("Stop now?", win::MB_YESNO);
       }},
      {"template dialog",
       [&](auto seen) {
         Responder::Instance().OnNextDialog("Sample settings", [seen](win::HWND dialog) {
           seen(dialog);
           PressButton(dialog, win::IDCANCEL);
         });
         DialogOfSample(sample_, &main).DoModal();
       }},
      {"pop-up window made with a parent",
       [&](auto seen) {
         mfc::CWnd popup;
         ASSERT_TRUE(popup.CreateEx(0, nullptr, "Popup", win::WS_POPUP | win::WS_VISIBLE,
                                    win::RECT{0, 0, 50, 50}, &main, 0));
         seen(popup.m_hWnd);
         popup.DestroyWindow();
       }},
  };
  for (const Case& c : cases) {
    OwnedCheck check;
    bool seen = false;
    c.open([&](win::HWND owned) {
      seen = owned != nullptr;
      if (seen)
        check = Check(owned, main.m_hWnd);
    });
    ASSERT_TRUE(seen) << c.name;
    EXPECT_TRUE(check.owner_is_gw_owner) << c.name;
    EXPECT_TRUE(check.transient_for_owner) << c.name;
    EXPECT_TRUE(check.dialog_type) << c.name;
    EXPECT_TRUE(check.above_after_owner_raised) << c.name;
  }
  // A window owned by nobody is not kept above the main window.
  win::BringWindowToTop(main.m_hWnd);
  EXPECT_LT(ZIndex(main.m_hWnd), ZIndex(other.m_hWnd));
  SetMainWindow(nullptr);
  other.DestroyWindow();
  main.DestroyWindow();
}

}  // namespace
}  // namespace ui
