/*
 * Creates real windows and drives them through the Win32-style calls, checking that results agree
 * between the window objects and the plain handle functions. The tests cover positions and
 * coordinate mapping, styles, tab order, z-order, focus, icons and class names, and timers. Small
 * CWnd subclasses override a handler to show that a call or an event reaches the object. Each test
 * destroys its top-level window at the end.
 */
#include <gtest/gtest.h>

#include "platform/ui/gui_internal.h"
#include "platform/ui/icons.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

using WindowCallsTest = testing::GuiTest;

// Moves every position it is asked for 1,000 pixels to the right.
class ShiftingWindow : public mfc::CWnd {
 protected:
  // Runs before the new position takes effect, so an edit to the structure changes where the
  // window lands. With SWP_NOMOVE the coordinates carry no meaning and are left alone.
  void OnWindowPosChanging(win::WINDOWPOS* position) override {
    if (!(position->flags & win::SWP_NOMOVE))
      position->x += 1000;
  }
};

// Creates a 50 by 10 child at x = id * 10. For a child window the menu parameter carries the
// control id, hence the cast.
win::HWND Child(mfc::CWnd& parent, const char* class_name, int id, win::DWORD style) {
  return win::CreateWindowEx(
      0, class_name, "", win::WS_CHILD | win::WS_VISIBLE | style, 0, id * 10, 50, 10, parent.m_hWnd,
      reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr, nullptr);
}

TEST_F(WindowCallsTest, PositionsPassThroughTheWindowAndMapBetweenWindows) {
  ShiftingWindow window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Shifting", win::WS_POPUP, win::RECT{0, 0, 100, 50}, nullptr, 0));
  window.SetWindowPos(nullptr, 10, 20, 300, 200, win::SWP_NOZORDER);
  win::RECT rect{};
  window.GetWindowRect(&rect);
  // The requested 10 plus the 1000 added by OnWindowPosChanging.
  EXPECT_EQ(rect.left, 1010);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right - rect.left, 300);
  window.GetClientRect(&rect);
  // A plain popup has no frame here, so the client area is as large as the window.
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 200);

  win::HWND child = Child(window, "Static", 1, 0);
  win::MoveWindow(child, 5, 7, 20, 10, win::TRUE);
  win::POINT point{0, 0};
  win::ClientToScreen(child, &point);
  // The child's origin in the parent is added to the parent's on the screen: 1010 + 5 = 1015 and
  // 20 + 7 = 27.
  EXPECT_EQ(point.x, 1015);
  EXPECT_EQ(point.y, 27);
  win::HDWP batch = win::BeginDeferWindowPos(1);
  // The returned handle replaces the old one, because the batch may be reallocated. The move takes
  // effect in EndDeferWindowPos, after which the left edge is 1010 + 1 = 1011.
  batch = win::DeferWindowPos(batch, child, nullptr, 1, 2, 3, 4, win::SWP_NOZORDER);
  EXPECT_TRUE(win::EndDeferWindowPos(batch));
  win::GetWindowRect(child, &rect);
  EXPECT_EQ(rect.left, 1011);
  EXPECT_EQ(rect.bottom - rect.top, 4);
  window.DestroyWindow();
}

TEST_F(WindowCallsTest, StylesZOrderFocusAndIcons) {
  mfc::CWnd window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Styles", win::WS_POPUP, win::RECT{0, 0, 100, 80}, nullptr, 0));
  win::HWND first = Child(window, "Button", 1, win::WS_TABSTOP);
  win::HWND second = Child(window, "Edit", 2, win::WS_TABSTOP);
  win::HWND third = Child(window, "Button", 3, win::WS_TABSTOP | win::BS_AUTOCHECKBOX);

  EXPECT_FALSE(window.IsWindowVisible());
  EXPECT_FALSE(win::IsWindowVisible(first));  // its parent is hidden
  window.ShowWindow(win::SW_SHOW);
  EXPECT_TRUE(win::IsWindowVisible(first));
  // A style set directly reaches the window too.
  win::SetWindowLongPtr(second, win::GWL_STYLE,
                        win::GetWindowLongPtr(second, win::GWL_STYLE) | win::WS_DISABLED);
  EXPECT_FALSE(win::IsWindowEnabled(second));
  // The tab order passes over the disabled second child and goes from the first straight to the
  // third.
  EXPECT_EQ(win::GetNextDlgTabItem(window.m_hWnd, first, win::FALSE), third);

  // GW_CHILD gives the child at the top of the z-order. New children go in below their siblings,
  // so that is the first one created.
  EXPECT_EQ(win::GetWindow(window.m_hWnd, win::GW_CHILD), first);
  EXPECT_EQ(win::GetWindow(first, win::GW_HWNDNEXT), second);
  win::SetWindowPos(third, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_EQ(win::GetWindow(window.m_hWnd, win::GW_CHILD), third);
  // The second argument names the window to be placed behind, so the order becomes first, second,
  // third again.
  win::SetWindowPos(third, second, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  EXPECT_EQ(win::GetWindow(second, win::GW_HWNDNEXT), third);
  EXPECT_EQ(win::GetWindow(third, win::GW_HWNDPREV), second);

  win::SetFocus(third);
  EXPECT_EQ(win::GetFocus(), third);
  EXPECT_EQ(win::SendMessage(third, win::BM_GETCHECK, 0, 0), win::BST_UNCHECKED);
  // BM_CLICK acts like a user's click, and an automatic check box then flips its own state.
  win::SendMessage(third, win::BM_CLICK, 0, 0);
  EXPECT_EQ(win::SendMessage(third, win::BM_GETCHECK, 0, 0), win::BST_CHECKED);

  win::HICON icon = win::LoadIcon(nullptr, win::IDI_QUESTION);
  ASSERT_TRUE(icon);
  // SetIcon returns the icon it replaces, null the first time. The large and small icons are
  // separate, so the small one stays unset.
  EXPECT_EQ(window.SetIcon(icon, true), nullptr);
  EXPECT_EQ(window.GetIcon(true), icon);
  EXPECT_EQ(window.GetIcon(false), nullptr);

  char class_name[8] = {};
  EXPECT_EQ(win::GetClassName(third, class_name, sizeof class_name), 6);
  EXPECT_STREQ(class_name, "Button");
  // The size includes the terminating zero: 4 leaves room for three characters, and the result
  // counts just those.
  EXPECT_EQ(win::GetClassName(third, class_name, 4), 3);
  EXPECT_STREQ(class_name, "But");
  window.DestroyWindow();
  // The focused child went with its parent, so no window may keep the focus.
  EXPECT_EQ(win::GetFocus(), nullptr);
}

// Records the timer id and kills the timer at once, so one SetTimer yields one entry.
class TickingWindow : public mfc::CWnd {
 public:
  std::vector<win::UINT_PTR> ticks;

 protected:
  void OnTimer(win::UINT_PTR id) override {
    ticks.push_back(id);
    KillTimer(id);
  }
};

TEST_F(WindowCallsTest, TimersReachTheWindowThroughTheEventLoop) {
  TickingWindow window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Ticking", win::WS_POPUP, win::RECT{0, 0, 10, 10}, nullptr, 0));
  EXPECT_EQ(window.SetTimer(7, 10), 7u);
  // Timers are delivered by the event loop, so it has to run until the first tick has arrived.
  while (window.ticks.empty())
    WaitAndProcessEvents();
  EXPECT_EQ(window.ticks, std::vector<win::UINT_PTR>{7});
  window.DestroyWindow();
}

}  // namespace
}  // namespace ui
