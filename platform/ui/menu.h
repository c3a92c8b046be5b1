// Menus: menu bars and their popups, loaded from MENU resources or made empty, attached to a
// window with SetMenu. Before a popup opens, its window gets WM_INITMENUPOPUP; MFC's command
// update handlers (CCmdUI) then enable, grey or rename its items. A person's choice of an item
// reaches the window as WM_COMMAND with the item's id (ui::ChooseMenuItem).
#ifndef PLATFORM_UI_MENU_H_
#define PLATFORM_UI_MENU_H_

#include <string>

#include "platform/res/afx_resource.h"
#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

inline constexpr UINT WM_INITMENUPOPUP = 0x0117;

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// A MENU resource of the module; null (ERROR_RESOURCE_NAME_NOT_FOUND ...) when there is none or
// it is malformed.
HMENU LoadMenu(HINSTANCE instance, const char* name);
HMENU CreateMenu();
// Destroys the menu and its popups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// The window's menu bar (not owned by the window: its owner destroys it).
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);

// Items are found by position (MF_BYPOSITION) or by command id, also in popups (MF_BYCOMMAND).
int GetMenuItemCount(HMENU menu);
// The popup at that position, or null.
HMENU GetSubMenu(HMENU menu, int position);
// The command id at that position: 0 for a separator, -1 (as UINT) for a popup or no item.
UINT GetMenuItemID(HMENU menu, int position);
// The item's text, cut to `size` - 1 characters; its length, 0 when there is no such item.
int GetMenuString(HMENU menu, UINT item, char* text, int size, UINT flags);
// Appends an item (MF_STRING, MF_SEPARATOR, or MF_POPUP with the popup's handle as the id).
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text);
// Changes the item's id, text and state as AppendMenu gives them.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
// The previous MF_GRAYED | MF_DISABLED state, or -1 (as UINT) when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
UINT CheckMenuItem(HMENU menu, UINT item, UINT check);
// MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP and MF_SEPARATOR bits; -1 (as UINT) for no item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);

}  // namespace win

namespace mfc {

class CWnd;

class CMenu {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  // Destroys the menu it holds.
  ~CMenu();

  // Menu `id` of the caller's resource handle.
  bool LoadMenu(win::UINT id, win::HINSTANCE resources = AfxGetResourceHandle());
  bool Attach(win::HMENU menu);
  win::HMENU Detach();
  bool DestroyMenu();
  operator win::HMENU() const { return m_hMenu; }

  win::HMENU GetSubMenu(int position) const { return win::GetSubMenu(m_hMenu, position); }
  int GetMenuItemCount() const { return win::GetMenuItemCount(m_hMenu); }
  win::UINT GetMenuItemID(int position) const { return win::GetMenuItemID(m_hMenu, position); }
  std::string GetMenuString(win::UINT item, win::UINT flags) const;
  bool ModifyMenu(win::UINT position, win::UINT flags, win::UINT_PTR id, const char* text) {
    return win::ModifyMenu(m_hMenu, position, flags, id, text) != win::FALSE;
  }
  win::UINT EnableMenuItem(win::UINT item, win::UINT enable) {
    return win::EnableMenuItem(m_hMenu, item, enable);
  }
  win::UINT GetMenuState(win::UINT item, win::UINT flags) const {
    return win::GetMenuState(m_hMenu, item, flags);
  }

  win::HMENU m_hMenu = nullptr;
};

// The command-update code of OnCmdMsg: `extra` is the CCmdUI of the item.
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

// What an update handler changes of a menu item.
class CCmdUI {
 public:
  CCmdUI(win::HMENU menu, win::UINT index, win::UINT id)
      : m_nID(id), m_nIndex(index), m_hMenu(menu) {}
  virtual ~CCmdUI() = default;

  virtual void Enable(bool on = true);
  virtual void SetCheck(int check = 1);
  virtual void SetText(const char* text);

  win::UINT m_nID;
  win::UINT m_nIndex;
  win::HMENU m_hMenu;
};

// As a frame window does on WM_INITMENUPOPUP: every command item of `popup` is offered to
// `target`'s OnCmdMsg as CN_UPDATE_COMMAND_UI.
void UpdateMenuItems(CWnd* target, win::HMENU popup);

}  // namespace mfc

namespace ui {

// A person opens the popup of the window's menu bar that holds command `id` (the window gets
// WM_INITMENUPOPUP) and clicks the item: false, with nothing sent, when the window has no such
// item or it is greyed or disabled; else WM_COMMAND with the id goes to the window.
bool ChooseMenuItem(win::HWND hwnd, win::UINT id);
// The item's state as the person sees it once its popup has opened (WM_INITMENUPOPUP sent);
// -1 (as UINT) when the window's menu bar has no such item.
win::UINT OpenedMenuItemState(win::HWND hwnd, win::UINT id);

}  // namespace ui

#endif  // PLATFORM_UI_MENU_H_
