#include "platform/ui/menu_bar.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

std::string ItemText(win::HMENU menu, int position) {
  char text[256] = {};
  win::GetMenuString(menu, static_cast<win::UINT>(position), text, sizeof text, win::MF_BYPOSITION);
  return text;
}

// Fills the opening popup from the menu as the window's update handlers left it.
void FillPopup(QMenu* shown, win::HWND window, win::HMENU popup, int position) {
  win::SendMessage(window, win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(popup),
                   static_cast<win::LPARAM>(position));
  shown->clear();
  const int count = win::GetMenuItemCount(popup);
  for (int item = 0; item < count; ++item) {
    const win::UINT state =
        win::GetMenuState(popup, static_cast<win::UINT>(item), win::MF_BYPOSITION);
    if (state & win::MF_SEPARATOR) {
      shown->addSeparator();
      continue;
    }
    QAction* action = shown->addAction(FromAnsi(ItemText(popup, item)));
    action->setEnabled(!(state & (win::MF_GRAYED | win::MF_DISABLED)));
    const win::UINT id = win::GetMenuItemID(popup, item);
    // Posted, so that the command runs once the popup has closed.
    QObject::connect(action, &QAction::triggered, action, [window, id] {
      win::PostMessage(window, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), 0), 0);
    });
  }
}

// The bar spans the window's width as the window is resized.
class MenuBarWidget : public QMenuBar {
 public:
  explicit MenuBarWidget(QWidget* window) : QMenuBar(window) {
    window->installEventFilter(this);
    setNativeMenuBar(false);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(0, 0, parentWidget()->width(), height());
    return QMenuBar::eventFilter(watched, event);
  }
};

void MoveChildren(WindowState& state, int dy) {
  for (win::HWND child : state.children) {
    WindowState* child_state = FindWindowState(child);
    if (child_state && child_state->widget && !child_state->widget->isWindow())
      child_state->widget->move(child_state->widget->x(), child_state->widget->y() + dy);
  }
}

}  // namespace

void ShowMenuBar(win::HWND window, win::HMENU menu) {
  WindowState* state = FindWindowState(window);
  if (!state || !state->widget || !state->widget->isWindow())
    return;
  if (state->menu_bar) {
    delete state->menu_bar.data();
    MoveChildren(*state, -state->client_top);
    state->client_top = 0;
  }
  if (!menu)
    return;
  auto* bar = new MenuBarWidget(state->widget);
  const int count = win::GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    const win::HMENU popup = win::GetSubMenu(menu, position);
    if (!popup)
      continue;
    QMenu* shown = bar->addMenu(FromAnsi(ItemText(menu, position)));
    FillPopup(shown, window, popup, position);
    QObject::connect(shown, &QMenu::aboutToShow, shown, [shown, window, popup, position] {
      FillPopup(shown, window, popup, position);
    });
  }
  const int height = bar->sizeHint().height();
  bar->setGeometry(0, 0, state->widget->width(), height);
  bar->show();
  bar->raise();
  state->menu_bar = bar;
  state->client_top = height;
  MoveChildren(*state, height);
}

int ClientTop(win::HWND window) {
  WindowState* state = FindWindowState(window);
  return state ? state->client_top : 0;
}

}  // namespace ui
