// The visible menu bar of a top-level window that has a menu (SetMenu): a strip at the top of the
// window above its client area, whose popups are filled from the menu as they open (after
// WM_INITMENUPOPUP) and whose items reach the window as WM_COMMAND. Internal to platform/ui.
#ifndef PLATFORM_UI_MENU_BAR_H_
#define PLATFORM_UI_MENU_BAR_H_

#include "platform/win/types.h"

namespace ui {

// Shows `menu` as the window's menu bar (a null menu takes the bar away). The window's client
// area begins below the bar: its children move down by the bar's height. GUI thread only.
void ShowMenuBar(win::HWND window, win::HMENU menu);

// How far the window's client area lies below the top of its widget: the menu bar's height.
int ClientTop(win::HWND window);

}  // namespace ui

#endif  // PLATFORM_UI_MENU_BAR_H_
