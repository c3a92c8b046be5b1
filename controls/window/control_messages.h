// The style word of the control windows (TalvoraStyleFlags) and their private window messages.
#ifndef CONTROLS_WINDOW_CONTROL_MESSAGES_H_
#define CONTROLS_WINDOW_CONTROL_MESSAGES_H_

#include "platform/win/types.h"

namespace talvora_style {
inline constexpr win::DWORD kIcons = 0x2;
inline constexpr win::DWORD kUnderlineEmptyText = 0x4;
inline constexpr win::DWORD kDeleteKey = 0x8;
inline constexpr win::DWORD kFillsItself = 0x10;
inline constexpr win::DWORD kOwnsItemData = 0x20;
inline constexpr win::DWORD kRemembersExpansion = 0x100;
inline constexpr win::DWORD kColumnIcons = 0x200;
inline constexpr win::DWORD kCheckBoxes = 0x10000;
inline constexpr win::DWORD kPaneNotifyCommands = 0x100000;
inline constexpr win::DWORD kLeavesWithoutBoxes = 0x200000;
inline constexpr win::DWORD kSortAfterFill = 0x1000000;
inline constexpr win::DWORD kSortByTitle = 0x2000000;
inline constexpr win::DWORD kBranchesFirst = 0x4000000;

// Whether `column` shows item icons: the first one with kIcons, the others with kColumnIcons too.
inline constexpr bool ShowsIcons(win::DWORD flags, int column) {
  return (flags & kIcons) && (column == 0 || (flags & kColumnIcons));
}
}  // namespace talvora_style

// Select flags kept with a saved selection.
namespace talvora_select {
inline constexpr win::DWORD kScrollToTop = 0x1;
inline constexpr win::DWORD kMakeSelected = 0x2;
inline constexpr win::DWORD kCheck = 0x10000;
inline constexpr win::DWORD kUncheck = 0x20000;
}  // namespace talvora_select

namespace talvora_message {
inline constexpr win::UINT kDeferredComboFill = 0x4FF;  // WM_USER + 0xFF
inline constexpr win::UINT kRowDeleted = 0xFFD;         // to the parent, wParam the list's id
inline constexpr win::UINT kDeferredFill = 0xFFE;       // fill or refill the list
inline constexpr win::UINT kDeleteNextRow = 0xFFF;      // delete the next highlighted row
inline constexpr win::UINT kCellsChanged = 0x10FA;      // to the parent: wParam column, lParam item
inline constexpr win::UINT kRecomputeChecks = 0x10FB;
inline constexpr win::UINT kCheckToggled = 0x10FC;  // posted to the parent, lParam the item
inline constexpr win::UINT kItemDeleted = 0x10FD;   // to the parent, wParam the tree's id
inline constexpr win::UINT kRestoreSelection = 0x10FE;
inline constexpr win::UINT kRunPendingOperation = 0x10FF;
}  // namespace talvora_message

#endif  // CONTROLS_WINDOW_CONTROL_MESSAGES_H_
