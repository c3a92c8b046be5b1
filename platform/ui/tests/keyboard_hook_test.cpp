/*
 * Checks that keyboard hooks run before the focused window gets a key, newest first, and that a
 * hook can keep a key from everything behind it. Two hook functions append what they see to a
 * shared list, and an edit control inside a popup shows whether the key arrived. The list is
 * cleared before each key press, because its exact content is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/hooks.h"
#include "platform/ui/input.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"
#include "platform/win/error.h"

namespace ui {
namespace {

using KeyboardHookTest = testing::GuiTest;

// What the hooks saw: "older:46" for a press, "older:46 up" for a release.
std::vector<std::string> seen;

// Bit 31 of the data is set when the key is released. The key is passed on unchanged, so this hook
// only watches.
win::LRESULT Older(int code, win::WPARAM key, win::LPARAM data) {
  seen.push_back("older:" + std::to_string(key) +
                 ((data & static_cast<win::LPARAM>(1u << 31)) ? " up" : ""));
  return win::CallNextHookEx(nullptr, code, key, data);
}

win::LRESULT Newer(int code, win::WPARAM key, win::LPARAM data) {
  seen.push_back("newer:" + std::to_string(key) +
                 ((data & static_cast<win::LPARAM>(1u << 31)) ? " up" : ""));
  // Returning non-zero without calling the next hook swallows the key. 46 in the expected strings
  // is VK_DELETE.
  if (key == static_cast<win::WPARAM>(win::VK_DELETE))
    return 1;
  return win::CallNextHookEx(nullptr, code, key, data);
}

// Keeps the edit notifications of its children.
class NotifiedWindow : public mfc::CWnd {
 public:
  std::vector<win::WORD> codes;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    // For a notification from a control, the high word of wparam is the code and the low word the
    // control's id.
    if (message == win::WM_COMMAND)
      codes.push_back(win::HIWORD(static_cast<win::DWORD>(wparam)));
    return CWnd::WindowProc(message, wparam, lparam);
  }
};

TEST_F(KeyboardHookTest, HooksSeeKeysNewestFirstBeforeTheFocusedWindow) {
  EXPECT_EQ(win::SetWindowsHookEx(3, Older, nullptr, 0), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  NotifiedWindow window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Hooks", win::WS_POPUP, win::RECT{0, 0, 200, 60}, nullptr, 0));
  window.ShowWindow(win::SW_SHOW);
  mfc::CWnd edit;
  ASSERT_TRUE(edit.CreateEx(0, "Edit", "abc", win::WS_CHILD | win::WS_VISIBLE,
                            win::RECT{5, 5, 150, 25}, &window, 7));
  edit.SetFocus();
  // Selects the "a" of "abc", so a delete that gets through leaves "bc".
  edit.SendMessage(win::EM_SETSEL, 0, 1);
  EXPECT_EQ(edit.SendMessage(win::EM_GETSEL), win::MAKELONG(0, 1));

  // The order of these two calls decides which hook runs first.
  const win::HHOOK older = win::SetWindowsHookEx(win::WH_KEYBOARD, Older, nullptr, 0);
  const win::HHOOK newer = win::SetWindowsHookEx(win::WH_KEYBOARD, Newer, nullptr, 0);
  seen.clear();
  PressKey(edit.m_hWnd, win::VK_DELETE);
  // The newer hook kept the key from the older one and from the edit.
  EXPECT_EQ(seen, (std::vector<std::string>{"newer:46", "newer:46 up"}));
  EXPECT_EQ(edit.GetWindowText(), "abc");

  ASSERT_TRUE(win::UnhookWindowsHookEx(newer));
  // The first call ended the hook, so its handle is no longer accepted.
  EXPECT_FALSE(win::UnhookWindowsHookEx(newer));
  seen.clear();
  PressKey(edit.m_hWnd, win::VK_DELETE);
  EXPECT_EQ(seen, (std::vector<std::string>{"older:46", "older:46 up"}));
  EXPECT_EQ(edit.GetWindowText(), "bc");
  ASSERT_TRUE(win::UnhookWindowsHookEx(older));

  // The edit tells its parent when it gains and loses the focus.
  window.codes.clear();
  // Moving the focus to the parent makes the edit report the loss, and moving it back the gain,
  // hence the order of the two codes.
  window.SetFocus();
  edit.SetFocus();
  EXPECT_EQ(window.codes, (std::vector<win::WORD>{win::EN_KILLFOCUS, win::EN_SETFOCUS}));
  window.DestroyWindow();
}

}  // namespace
}  // namespace ui
