// EnableWindow and ShowWindow reach the widget of every kind of window of the layer: a disabled
// control takes no click and tells its parent nothing, a hidden one is not on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>

#include "platform/ui/animate_ctrl.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/gui.h"
#include "platform/ui/input.h"
#include "platform/ui/progress_ctrl.h"
#include "platform/ui/rich_edit_ctrl.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/tests/recording_parent.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

using EnableStateTest = testing::GuiTest;

// The style holds just the bits particular to the kind; the child, visible and tab stop bits are
// added at creation.
struct ControlKind {
  const char* class_name;
  win::DWORD style;
};

// Null when the handle has no window state or the state holds no widget. The test asserts on this
// once for each control before it dereferences the result.
QWidget* WidgetOf(win::HWND hwnd) {
  WindowState* state = FindWindowState(hwnd);
  return state ? state->widget.data() : nullptr;
}

// Counts both messages, since standard controls such as buttons notify through WM_COMMAND and
// common controls such as list views through WM_NOTIFY.
size_t HeardCount(const testing::RecordingParent& parent) {
  return parent.Messages(win::WM_COMMAND).size() + parent.Messages(win::WM_NOTIFY).size();
}

// Clicks the control as a person would; whether that opened a pop-up (a combo's list), which is
// closed again.
bool ClickOpensPopup(win::HWND control) {
  bool opened = false;
  bool looked = false;
  // The look for a pop-up is armed before the click, so it still runs if the click itself enters
  // an event loop while a list is open.
  QTimer::singleShot(100, [&] {
    looked = true;
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  ClickAt(control, 5, 5);
  // The timer's lambda holds references to the two locals, so the function must not return before
  // it has fired.
  while (!looked) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ProcessPendingEvents();
  return opened;
}

TEST_F(EnableStateTest, EveryControlKindFollowsItsEnableAndVisibleStyles) {
  const ControlKind kinds[] = {
      {"Button", win::BS_PUSHBUTTON},
      {"Button", win::BS_AUTOCHECKBOX},
      {"Button", win::BS_AUTORADIOBUTTON},
      {"Edit", win::WS_BORDER},
      {win::RICHEDIT_CLASS, win::ES_MULTILINE},
      {"Static", win::SS_NOTIFY},
      {win::WC_COMBOBOX, win::CBS_DROPDOWNLIST},
      {win::WC_COMBOBOXEX, win::CBS_DROPDOWNLIST},
      {win::WC_LISTVIEW, win::LVS_REPORT},
      {win::WC_TREEVIEW, 0},
      {win::WC_HEADER, 0},
      {win::PROGRESS_CLASS, 0},
      {win::ANIMATE_CLASS, 0},
  };
  for (const ControlKind& kind : kinds) {
    // The style number tells the three Button entries apart in failure messages.
    const std::string name = std::string(kind.class_name) + " " + std::to_string(kind.style);
    // A new parent for each kind starts with nothing recorded. The 7 passed as a menu below is the
    // control's id, as usual for a child window.
    testing::RecordingParent parent;
    win::HWND control = win::CreateWindowEx(
        0, kind.class_name, "Item", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | kind.style,
        10, 10, 120, 24, parent.m_hWnd, reinterpret_cast<win::HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(control) << name;
    // Puts an entry in the plain combo's list before it is clicked.
    if (std::string(kind.class_name) == win::WC_COMBOBOX)
      win::SendMessage(control, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("Source"));
    ProcessPendingEvents();
    ASSERT_TRUE(WidgetOf(control)) << name;

    // Enabled: a click reaches the control (most kinds tell their parent, a combo opens).
    const bool opened_enabled = ClickOpensPopup(control);
    // What the enabled control did goes only into the failure messages below. Forget then empties
    // the record, so the later count covers the disabled click alone.
    const size_t heard_enabled = HeardCount(parent);
    parent.Forget();

    win::EnableWindow(control, win::FALSE);
    // Checks the layer's own answer and the Qt widget separately, because one could change without
    // the other.
    EXPECT_FALSE(win::IsWindowEnabled(control)) << name;
    EXPECT_FALSE(WidgetOf(control)->isEnabled()) << name;
    EXPECT_FALSE(ClickOpensPopup(control))
        << name << " (opened when enabled: " << opened_enabled << ")";
    EXPECT_EQ(HeardCount(parent), 0u) << name << " (heard " << heard_enabled << " when enabled)";

    win::EnableWindow(control, win::TRUE);
    EXPECT_TRUE(WidgetOf(control)->isEnabled()) << name;
    win::ShowWindow(control, win::SW_HIDE);
    EXPECT_FALSE(WidgetOf(control)->isVisible()) << name;
    win::ShowWindow(control, win::SW_SHOW);
    // QWidget::isVisible is true only while the ancestors are visible too, so this also relies on
    // the parent being on the screen.
    EXPECT_TRUE(WidgetOf(control)->isVisible()) << name;
    parent.DestroyWindow();
  }
}

}  // namespace
}  // namespace ui
