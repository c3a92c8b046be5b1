// Menus and accelerator tables from the sample library, the command-update handlers run as a
// popup opens, keys that become commands, and the help records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/resource.h"
#include "platform/ui/accelerator.h"
#include "platform/ui/help.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

using MenuTest = testing::GuiTest;

// These ids must match the items of menu resource 400 in the sample library.
constexpr win::UINT kOpen = 10;
constexpr win::UINT kExit = 11;
constexpr win::UINT kHelp = 20;

// A window with the sample's menu and accelerators: it keeps the commands it gets, greys Open
// while `busy`, and translates its keys through the accelerator table.
class CommandWindow : public mfc::CWnd {
 public:
  std::vector<win::UINT> commands;
  bool busy = false;
  // Null turns key translation off. The window does not free the table; the test that loads it
  // does.
  win::HACCEL accelerators = nullptr;

  // The code is tested before the cast because `extra` is treated as a CCmdUI only for update
  // requests. Returning true marks the request as handled. Other ids and codes go to the base
  // class, so Exit and Help have no update handler here.
  bool OnCmdMsg(win::UINT id, int code, void* extra) override {
    if (code == mfc::CN_UPDATE_COMMAND_UI && id == kOpen) {
      static_cast<mfc::CCmdUI*>(extra)->Enable(!busy);
      return true;
    }
    return CWnd::OnCmdMsg(id, code, extra);
  }

  // True means the key became a command and must not also reach the control as ordinary input. The
  // command is sent to this window, where OnCommand records it.
  bool PreTranslateMessage(win::MSG* message) override {
    return accelerators && win::TranslateAccelerator(m_hWnd, accelerators, message);
  }

 protected:
  // The low word holds the command id, while the high word tells menu and accelerator apart.
  // Dropping it lets both kinds be compared by id alone.
  bool OnCommand(win::WPARAM wparam, win::LPARAM) override {
    commands.push_back(win::LOWORD(wparam));
    return true;
  }
  // For WM_INITMENUPOPUP, wparam is the popup about to open. Its items are updated at this point,
  // so the state a person sees, and the state that decides whether a choice is allowed, reflects
  // `busy` at that moment.
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override {
    if (message == win::WM_INITMENUPOPUP)
      mfc::UpdateMenuItems(this, reinterpret_cast<win::HMENU>(wparam));
    return CWnd::WindowProc(message, wparam, lparam);
  }
};

// `item` is a position or a command id, depending on `flags`. The buffer starts zeroed and holds
// at most 63 characters plus the terminator.
std::string Text(win::HMENU menu, win::UINT item, win::UINT flags) {
  char text[64] = {};
  win::GetMenuString(menu, item, text, sizeof text, flags);
  return text;
}

TEST_F(MenuTest, AMenuResourceLoadsWithItsPopupsItemsAndStates) {
  mfc::CMenu menu;
  ASSERT_TRUE(menu.Attach(win::LoadMenu(sample_, win::MAKEINTRESOURCE(400))));
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  // An item that opens a popup has no command id of its own and reports -1, whereas the separator
  // checked below reports 0.
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<win::UINT>(-1));
  EXPECT_EQ(Text(menu, 1, win::MF_BYPOSITION), "&Help");
  const win::HMENU file = menu.GetSubMenu(0);
  ASSERT_EQ(win::GetMenuItemCount(file), 3);
  EXPECT_EQ(win::GetMenuItemID(file, 0), kOpen);
  EXPECT_EQ(win::GetMenuItemID(file, 1), 0u);
  EXPECT_TRUE(win::GetMenuState(file, 1, win::MF_BYPOSITION) & win::MF_SEPARATOR);
  // Found by command through the bar's popups.
  EXPECT_EQ(menu.GetMenuString(kExit, win::MF_BYCOMMAND), "E&xit");
  EXPECT_EQ(menu.GetMenuState(kExit, win::MF_BYCOMMAND), win::MF_GRAYED);
  // EnableMenuItem returns the state before the change, so enabling Exit answers with the grey
  // state and the next line reads the new one.
  EXPECT_EQ(menu.EnableMenuItem(kExit, win::MF_BYCOMMAND | win::MF_ENABLED), win::MF_GRAYED);
  EXPECT_EQ(menu.GetMenuState(kExit, win::MF_BYCOMMAND), win::MF_ENABLED);
  EXPECT_TRUE(menu.ModifyMenu(kHelp, win::MF_BYCOMMAND | win::MF_STRING, kHelp, "&Sample Help"));
  EXPECT_EQ(menu.GetMenuString(kHelp, win::MF_BYCOMMAND), "&Sample Help");
  // An id found nowhere in the menu gives -1, which cannot be confused with MF_ENABLED, whose
  // value is 0.
  EXPECT_EQ(menu.GetMenuState(99, win::MF_BYCOMMAND), static_cast<win::UINT>(-1));
  EXPECT_FALSE(win::LoadMenu(sample_, win::MAKEINTRESOURCE(401))) << "an accelerator table";

  // Detaching first leaves the wrapper without a handle, so it does not hold on to a menu that is
  // then destroyed directly.
  const win::HMENU handle = menu.Detach();
  EXPECT_TRUE(win::DestroyMenu(handle));
  EXPECT_FALSE(win::IsMenu(file)) << "its popups go with it";
}

TEST_F(MenuTest, UpdateHandlersRunAsAPopupOpensAndGreyedItemsCannotBeChosen) {
  CommandWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Commands", win::WS_POPUP, win::RECT{0, 0, 200, 100},
                              nullptr, 0));
  mfc::CMenu menu;
  ASSERT_TRUE(menu.Attach(win::LoadMenu(sample_, win::MAKEINTRESOURCE(400))));
  ASSERT_TRUE(win::SetMenu(window.m_hWnd, menu));
  EXPECT_EQ(win::GetMenu(window.m_hWnd), menu.m_hMenu);

  window.busy = true;
  // Opening the popup sends WM_INITMENUPOPUP, which leads through UpdateMenuItems to OnCmdMsg, and
  // Open is greyed there. Nothing in the test sets the item's state itself.
  EXPECT_EQ(OpenedMenuItemState(window.m_hWnd, kOpen), win::MF_GRAYED | win::MF_DISABLED);
  EXPECT_FALSE(ChooseMenuItem(window.m_hWnd, kOpen));
  window.busy = false;
  // Changing `busy` is enough, because the handler is asked again each time the popup opens.
  EXPECT_TRUE(ChooseMenuItem(window.m_hWnd, kOpen));
  // No handler leaves an item as it was: Exit stays greyed.
  EXPECT_FALSE(ChooseMenuItem(window.m_hWnd, kExit));
  EXPECT_TRUE(ChooseMenuItem(window.m_hWnd, kHelp));
  EXPECT_FALSE(ChooseMenuItem(window.m_hWnd, 99));
  // The refused choices, namely Open while busy, Exit and the unknown id 99, leave no command
  // behind.
  EXPECT_EQ(window.commands, (std::vector<win::UINT>{kOpen, kHelp}));
  window.DestroyWindow();
}

TEST_F(MenuTest, AcceleratorsTurnKeysWithTheirModifiersIntoCommands) {
  CommandWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Keys", win::WS_POPUP | win::WS_VISIBLE,
                              win::RECT{0, 0, 200, 100}, nullptr, 0));
  // The keys go to an edit of the window, which offers them to the window first.
  win::HWND edit = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 100,
                                       20, window.m_hWnd, nullptr, nullptr, nullptr);
  window.accelerators = win::LoadAccelerators(sample_, win::MAKEINTRESOURCE(401));
  ASSERT_TRUE(window.accelerators);
  // An empty `commands` means the key must not be translated.
  struct Case {
    int key;
    int modifiers;
    std::vector<win::UINT> commands;
  };
  // Modifiers have to match exactly: Alt+N gives 30, but N alone or with Alt and Shift gives
  // nothing. Likewise F1 needs Shift to give 31, and Return works only as listed, without
  // modifiers.
  const Case cases[] = {
      {'N', kAlt, {30}},
      {'N', kNoModifiers, {}},
      {'N', kAlt | kShift, {}},
      {win::VK_F1, kShift, {31}},
      {win::VK_F1, kNoModifiers, {}},
      {win::VK_RETURN, kNoModifiers, {32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " with " + std::to_string(c.modifiers));
    window.commands.clear();
    PressKey(edit, c.key, c.modifiers);
    // Queued events are run before the comparison, so a command that arrives late is counted in
    // its own case and not in the next one.
    ProcessPendingEvents();
    EXPECT_EQ(window.commands, c.commands);
  }
  // The first call frees the table, so a second call on the same handle must fail.
  EXPECT_TRUE(win::DestroyAcceleratorTable(window.accelerators));
  EXPECT_FALSE(win::DestroyAcceleratorTable(window.accelerators));
  // PreTranslateMessage tests this pointer, so clearing it keeps the destroyed table from being
  // used while the window is torn down.
  window.accelerators = nullptr;
  window.DestroyWindow();
}

TEST_F(MenuTest, HelpCallsAreRecordedAndWindowsKeepTheirContextIds) {
  mfc::CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Help", win::WS_POPUP | win::WS_VISIBLE,
                              win::RECT{0, 0, 200, 100}, nullptr, 0));
  // For a child window the menu argument carries the control id, here 7.
  win::HWND child = win::CreateWindowEx(
      0, "Button", "Go", win::WS_CHILD | win::WS_VISIBLE, 10, 10, 50, 20, window.m_hWnd,
      reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(7)), nullptr, nullptr);
  EXPECT_TRUE(win::SetWindowContextHelpId(window.m_hWnd, 5400));
  EXPECT_EQ(win::GetWindowContextHelpId(window.m_hWnd), 5400u);
  EXPECT_EQ(win::GetWindowContextHelpId(child), 0u);

  // The button covers x 10 to 60 and y 10 to 30 in the client area, so (20, 15) is on it.
  // WindowFromPoint needs the same spot in screen coordinates.
  win::POINT inside{20, 15};
  win::ClientToScreen(window.m_hWnd, &inside);
  EXPECT_EQ(win::WindowFromPoint(inside), child);
  EXPECT_EQ(win::ChildWindowFromPointEx(window.m_hWnd, win::POINT{20, 15}, win::CWP_ALL), child);
  // A point inside the window but off its children answers with the window itself; x 300 is beyond
  // its width of 200 and answers null.
  EXPECT_EQ(win::ChildWindowFromPointEx(window.m_hWnd, win::POINT{150, 80}, win::CWP_ALL),
            window.m_hWnd);
  EXPECT_EQ(win::ChildWindowFromPointEx(window.m_hWnd, win::POINT{300, 10}, win::CWP_ALL), nullptr);
  win::ShowWindow(child, win::SW_HIDE);
  // WindowFromPoint passes over hidden windows by itself, while ChildWindowFromPointEx does so
  // because of the flag given.
  EXPECT_EQ(win::WindowFromPoint(inside), window.m_hWnd);
  EXPECT_EQ(win::ChildWindowFromPointEx(window.m_hWnd, win::POINT{20, 15}, win::CWP_SKIPINVISIBLE),
            window.m_hWnd);

  // Clearing earlier records makes the count of two below cover just the next two calls.
  ForgetWinHelpCalls();
  // With no command given, the member function asks for HELP_CONTEXT, as the first record shows.
  window.WinHelp(5400);
  win::WinHelp(window.m_hWnd, "other.hlp", win::HELP_CONTEXTPOPUP, 7);
  const std::vector<WinHelpCall> calls = WinHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].command, win::HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 5400u);
  EXPECT_EQ(calls[1].file, "other.hlp");
  EXPECT_EQ(calls[1].command, win::HELP_CONTEXTPOPUP);
  window.DestroyWindow();
}

}  // namespace
}  // namespace ui
