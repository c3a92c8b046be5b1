/*
 * Backs Win32-style windows with Qt widgets. ControlProc builds a window's state and widget at
 * WM_NCCREATE through Adopt, keeps the two in step as messages arrive, and drops them at
 * WM_NCDESTROY through Forget. Input runs the other way: widget events and signals become window
 * messages, or WM_COMMAND sent to the parent by Notify. States maps a handle to its state and
 * WidgetWindows maps a widget back to its handle, so both must change together. The classes have
 * to be registered before windows of these kinds are created.
 */
#include "platform/ui/window_host.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/edit_control.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gdi_draw.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/icon_image.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/rich_edit_ctrl.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/thread.h"

namespace ui {
namespace {

// The lparam of this message points to a std::function that ControlProc calls on the window's own
// thread. Dialog procedures are not offered it.
constexpr win::UINT kRunOnWindowThread = 0x03FE;

// Owns the states by handle. The map is allocated once and not deleted, so it stays usable while
// static objects are destroyed at exit.
std::map<win::HWND, std::unique_ptr<WindowState>>& States() {
  static auto* states = new std::map<win::HWND, std::unique_ptr<WindowState>>;
  return *states;
}

// The reverse of States, keyed by widget address. Adopt adds the entry and Forget removes it
// before the widget itself is deleted.
std::map<const QWidget*, win::HWND>& WidgetWindows() {
  static auto* widgets = new std::map<const QWidget*, win::HWND>;
  return *widgets;
}

std::mutex& StatesLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Works for one window on the thread that set it: Adopt swaps it for null before calling it, so
// windows created inside the hook do not run it again.
thread_local std::function<void(win::HWND)> creation_hook;

// Dialogs and plain windows: Escape and Enter become the commands a dialog's keyboard gives,
// and closing the window is asked of the window (WM_CLOSE).
class WindowWidget : public QWidget {
 public:
  WindowWidget(win::HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
    // Without tracking, Qt reports moves only while a button is down, and a window holding the
    // capture would miss the rest.
    setMouseTracking(true);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The dialog's own keys are offered to MFC's pre-translation first, as the message loop
    // offers them before the dialog manager sees them.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
      const win::HWND focus = win::GetFocus();
      // The message is addressed to the focused control when that lies inside this window, and
      // otherwise to the window itself, so pre-translation sees the target a real key message
      // would have.
      win::MSG pending{focus && win::IsChild(hwnd_, focus) ? focus : hwnd_,
                       win::WM_KEYDOWN,
                       static_cast<win::WPARAM>(VirtualKeyOfEvent(*event)),
                       1,
                       0,
                       {}};
      if (PreTranslateInput(&pending))
        return;
    }
    if (event->key() == Qt::Key_Escape) {
      // The command is sent without checking that a control with IDCANCEL exists, so a window with
      // no Cancel button still hears Escape.
      win::SendMessage(hwnd_, win::WM_COMMAND, win::MAKEWPARAM(win::IDCANCEL, win::BN_CLICKED),
                       reinterpret_cast<win::LPARAM>(win::GetDlgItem(hwnd_, win::IDCANCEL)));
      return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // The answer packs the id in the low word and DC_HASDEFID in the high word. After
      // DM_SETDEFID with 7, a dialog answers MAKEWPARAM(7, DC_HASDEFID), LOWORD gives 7, and the
      // command goes out for control 7.
      auto id =
          win::LOWORD(static_cast<win::UINT_PTR>(win::SendMessage(hwnd_, win::DM_GETDEFID, 0, 0)));
      win::SendMessage(hwnd_, win::WM_COMMAND, win::MAKEWPARAM(id, win::BN_CLICKED),
                       reinterpret_cast<win::LPARAM>(win::GetDlgItem(hwnd_, id)));
      return;
    }
    // Other keys reach the window as WM_KEYDOWN when no control of it takes them.
    if (int key = VirtualKeyOfEvent(*event)) {
      // A key without a virtual-key code yields 0, skips this branch and gets Qt's default
      // handling.
      win::SendMessage(hwnd_, win::WM_KEYDOWN, static_cast<win::WPARAM>(key), 1);
      return;
    }
    QWidget::keyPressEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    QPoint at = event->position().toPoint();
    win::SendMessage(hwnd_, ButtonDownMessage(event->button()), 0, win::MAKELPARAM(at.x(), at.y()));
  }

  // The window that has the capture follows the mouse over this one.
  void mouseMoveEvent(QMouseEvent* event) override {
    if (win::GetCapture())
      SendMouseMessage(hwnd_, win::WM_MOUSEMOVE, *event);
  }

  void closeEvent(QCloseEvent* event) override {
    // Accepting the event would let Qt hide the widget at once. Ignoring it leaves the widget as
    // it is until the window has handled the posted WM_CLOSE, which it may refuse.
    event->ignore();
    win::PostMessage(hwnd_, win::WM_CLOSE, 0, 0);
  }

 private:
  win::HWND hwnd_;
};

// Statics: the mouse reaches a static that answers WM_NCHITTEST with HTCLIENT (or has the
// capture); otherwise it goes to the window beneath. Keys reach the static that has the focus
// after MFC's pre-translation, except those its dialog handles (Enter, Escape, Tab).
class StaticWidget : public QLabel {
 public:
  StaticWidget(win::HWND hwnd, const QString& text, QWidget* parent)
      : QLabel(text, parent), hwnd_(hwnd) {
    setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The second argument tells the phase of the click: 0 for a press, 1 for a release and 2 for a
    // double click.
    Mouse(MouseButtonMessage(event->button(), 0), event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    Mouse(MouseButtonMessage(event->button(), 1), event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    Mouse(MouseButtonMessage(event->button(), 2), event);
  }
  void mouseMoveEvent(QMouseEvent* event) override { Mouse(win::WM_MOUSEMOVE, event); }

  void keyPressEvent(QKeyEvent* event) override {
    int key = VirtualKeyOfEvent(*event);
    // Pre-translation comes before the test for dialog keys below, so a handler there can still
    // consume Enter, Escape or Tab.
    win::MSG pending{hwnd_, win::WM_KEYDOWN, static_cast<win::WPARAM>(key), 1, 0, {}};
    if (key && PreTranslateInput(&pending))
      return;
    if (!key || key == win::VK_RETURN || key == win::VK_ESCAPE || key == win::VK_TAB) {
      // An ignored key event travels on to the parent widget; a WindowWidget there turns Enter and
      // Escape into commands.
      event->ignore();
      return;
    }
    win::SendMessage(hwnd_, win::WM_KEYDOWN, static_cast<win::WPARAM>(key), 1);
  }

 private:
  // Asks the window for a hit test in screen coordinates unless some window has the capture. Any
  // answer but HTCLIENT leaves the event ignored, so Qt passes it to the parent widget. The answer
  // comes through SendMessage, so a window procedure that replaces ControlProc can decide it.
  void Mouse(win::UINT message, QMouseEvent* event) {
    if (!win::GetCapture()) {
      win::POINT at{event->position().toPoint().x(), event->position().toPoint().y()};
      win::ClientToScreen(hwnd_, &at);
      if (win::SendMessage(hwnd_, win::WM_NCHITTEST, 0, win::MAKELPARAM(at.x, at.y)) !=
          win::HTCLIENT) {
        event->ignore();
        return;
      }
    }
    SendMouseMessage(hwnd_, message, *event);
  }

  win::HWND hwnd_;
};

// Chooses which widget MakeWidget builds and which messages ControlProc treats specially. A name
// that matches none of the tests becomes kWindow.
WindowKind KindOfClass(const std::string& name) {
  if (name == "#32770")
    return WindowKind::kDialog;
  if (win::NamesEqual(name, "Button"))
    return WindowKind::kButton;
  if (win::NamesEqual(name, "Static"))
    return WindowKind::kStatic;
  if (win::NamesEqual(name, "Edit") || win::NamesEqual(name, win::RICHEDIT_CLASS))
    return WindowKind::kEdit;
  return WindowKind::kWindow;
}

QWidget* MakeButton(win::HWND hwnd, win::DWORD style, const QString& text, QWidget* parent) {
  // The button type is a number held in the low style bits, not a set of flags, so it has to be
  // masked out and compared as a whole.
  win::DWORD type = style & win::BS_TYPEMASK;
  QAbstractButton* button = nullptr;
  switch (type) {
    case win::BS_GROUPBOX:
      // Returns early because QGroupBox is not a QAbstractButton: it has no clicked connection
      // here and ButtonMessage answers 0 for it.
      return new QGroupBox(text, parent);
    case win::BS_CHECKBOX:
    case win::BS_AUTOCHECKBOX:
    case win::BS_3STATE:
    case win::BS_AUTO3STATE: {
      auto* box = new QCheckBox(text, parent);
      box->setTristate(type == win::BS_3STATE || type == win::BS_AUTO3STATE);
      button = box;
      break;
    }
    case win::BS_RADIOBUTTON:
    case win::BS_AUTORADIOBUTTON:
      button = new QRadioButton(text, parent);
      // Qt would otherwise clear other radio buttons under the same parent widget, although one
      // parent may hold several groups. RadioButtonsOfGroup decides the group instead.
      button->setAutoExclusive(false);
      if (type == win::BS_AUTORADIOBUTTON) {
        // A click checks the button and clears the others of its group before the parent hears.
        QObject::connect(button, &QAbstractButton::clicked, button, [hwnd] {
          // With Qt's exclusivity off, clicking a checked radio button toggles it off; this loop
          // checks it again. In a group A, B, C, a click on B leaves A and C clear and B checked.
          for (win::HWND member : RadioButtonsOfGroup(hwnd))
            win::SendMessage(member, win::BM_SETCHECK,
                             member == hwnd ? win::BST_CHECKED : win::BST_UNCHECKED, 0);
        });
      }
      break;
    default: {
      auto* push = new QPushButton(text, parent);
      push->setDefault(type == win::BS_DEFPUSHBUTTON);
      // Enter is resolved through DM_GETDEFID in WindowWidget, so Qt must not choose a default
      // button by focus.
      push->setAutoDefault(false);
      button = push;
    }
  }
  // Qt runs connected handlers in the order of connection. This one comes after the radio group's
  // handler, so a parent that reads the check states on BN_CLICKED finds them already updated.
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [hwnd] { Notify(hwnd, win::BN_CLICKED); });
  return button;
}

QWidget* MakeEdit(win::HWND hwnd, win::DWORD style, const QString& text, QWidget* parent) {
  // Stores the widget's new text as the window text, then notifies the parent, so a handler of
  // EN_CHANGE reads the new text. It calls DefWindowProc directly: sending WM_SETTEXT would bring
  // ControlProc back to set the widget again.
  auto changed = [hwnd](const QString& now) {
    std::string ansi = ToAnsi(now);
    win::DefWindowProc(hwnd, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(ansi.c_str()));
    Notify(hwnd, win::EN_CHANGE);
  };
  if (style & win::ES_MULTILINE) {
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setReadOnly(style & win::ES_READONLY);
    // The window's text ends its lines with CR LF, as a multi-line edit's does.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, changed] {
      // Two lines held by Qt as "a\nb" are stored as "a\r\nb". SetWidgetText makes the opposite
      // change on the way in.
      changed(edit->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    });
    return edit;
  }
  auto* edit = new LimitedLineEdit(hwnd, text, parent);
  edit->setReadOnly(style & win::ES_READONLY);
  if (style & win::ES_PASSWORD)
    edit->setEchoMode(QLineEdit::Password);
  // textEdited fires for edits by the user and not for setText, so text set through WM_SETTEXT
  // does not come back through this handler.
  QObject::connect(edit, &QLineEdit::textEdited, edit, changed);
  return edit;
}

// A pop-up window made with a parent is a top-level window owned by that parent.
bool IsOwnedPopup(const win::CREATESTRUCT& create) {
  return create.hwndParent && (static_cast<win::DWORD>(create.style) & win::WS_POPUP);
}

QWidget* MakeWidget(WindowState& state, const win::CREATESTRUCT& create) {
  // An owned pop-up gets no Qt parent, which makes its widget a top-level window. Adopt links it
  // to its owner later through SetOwner.
  win::HWND parent = IsOwnedPopup(create) ? nullptr : create.hwndParent;
  WindowState* parent_state = FindWindowState(parent);
  QWidget* parent_widget = parent_state ? parent_state->widget.data() : nullptr;
  auto style = static_cast<win::DWORD>(create.style);
  QString text = FromAnsi(create.lpszName ? create.lpszName : "");
  QWidget* widget = nullptr;
  switch (state.kind) {
    case WindowKind::kButton:
      widget = MakeButton(state.hwnd, style, text, parent_widget);
      break;
    case WindowKind::kStatic: {
      auto* label = new StaticWidget(state.hwnd, text, parent_widget);
      win::DWORD type = style & win::SS_TYPEMASK;
      label->setAlignment(type == win::SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                          : type == win::SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                  : Qt::AlignLeft | Qt::AlignTop);
      // Text wraps at the label's width, while an icon static keeps a single unwrapped content.
      label->setWordWrap(type != win::SS_ICON);
      widget = label;
      break;
    }
    case WindowKind::kEdit:
      widget = MakeEdit(state.hwnd, style, text, parent_widget);
      break;
    default:
      widget = new WindowWidget(state.hwnd, parent_widget);
      widget->setWindowTitle(text);
  }
  // A child's place is in its parent's client area, which starts below a menu bar.
  const int top = parent_state ? parent_state->client_top : 0;
  // With a client_top of 20, a child created at y 10 is placed at y 30 in the parent widget.
  // Negative sizes become 0.
  widget->setGeometry(create.x, create.y + top, std::max(create.cx, 0), std::max(create.cy, 0));
  return widget;
}

// The widget draws its text in the window's font (WM_SETFONT), the stock font without one.
void SetWidgetFont(WindowState& state) {
  if (!state.widget || state.kind == WindowKind::kControl)
    return;
  // The stock font is filled in first, so it remains in use when no font handle has been set.
  win::LOGFONT font = StockLogFont();
  if (state.font)
    win::GetObject(reinterpret_cast<win::HGDIOBJ>(state.font), sizeof font, &font);
  state.widget->setFont(QtFontOf(font));
}

void SetIconImage(WindowState& state) {
  auto* label = qobject_cast<QLabel*>(state.widget.data());
  if (!label)
    return;
  QImage image = IconImage(state.static_icon, 32);
  // A null image clears the label, which is how STM_SETICON with a null icon can remove the
  // picture.
  label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void SetWidgetText(WindowState& state, const QString& text) {
  // A null widget fails each cast and the final test, so nothing happens. A static showing an icon
  // is skipped because QLabel drops its pixmap when given text. Edits are compared first: setting
  // equal text again would move the cursor and, in a multi-line edit, raise another change
  // notification.
  QWidget* widget = state.widget;
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(widget))
    group->setTitle(text);
  else if (auto* label = qobject_cast<QLabel*>(widget); label && !state.static_icon)
    label->setText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(widget); line && line->text() != text)
    line->setText(text);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
    QString lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (edit->toPlainText() != lines)
      edit->setPlainText(lines);
  } else if (widget && widget->isWindow())
    widget->setWindowTitle(text);
}

// Removes what Adopt registered. A handle that is not in the map is ignored, so a second call does
// nothing. Pointers obtained from FindWindowState for this window are invalid afterwards.
void Forget(win::HWND hwnd) {
  std::lock_guard guard(StatesLock());
  auto found = States().find(hwnd);
  if (found == States().end())
    return;
  // This must come before the state is erased, since SiblingsOf reads the window's own owner and
  // widget to tell which list holds it.
  if (auto* siblings = SiblingsOf(hwnd))
    std::erase(*siblings, hwnd);
  // The widget may be in the middle of one of its own signals (a button that ends its dialog).
  if (QWidget* widget = found->second->widget) {
    // The widget outlives this call until deleteLater takes effect. Removing the entry now makes
    // WindowOfWidget return null for it in the meantime.
    WidgetWindows().erase(widget);
    widget->hide();
    widget->deleteLater();
  }
  ForgetSurface(*found->second);
  if (found->second->dialog_font)
    win::DeleteObject(found->second->dialog_font);
  // Destroys the WindowState together with the NativeControl it owns, so it has to be the last use
  // of the found entry.
  States().erase(found);
}

win::LRESULT ButtonMessage(WindowState& state, win::UINT message, win::WPARAM wparam) {
  // Group boxes and widgets of other kinds fail this cast, and the message is answered with 0.
  auto* button = qobject_cast<QAbstractButton*>(state.widget.data());
  if (!button)
    return 0;
  switch (message) {
    case win::BM_GETCHECK:
      if (auto* box = qobject_cast<QCheckBox*>(button))
        return box->checkState() == Qt::PartiallyChecked ? win::BST_INDETERMINATE
               : box->isChecked()                        ? win::BST_CHECKED
                                                         : win::BST_UNCHECKED;
      return button->isChecked() ? win::BST_CHECKED : win::BST_UNCHECKED;
    case win::BM_SETCHECK:
      // Qt ignores setChecked on a button that is not checkable, as a push button is by default.
      button->setCheckable(true);
      if (auto* box = qobject_cast<QCheckBox*>(button))
        box->setCheckState(wparam == win::BST_INDETERMINATE ? Qt::PartiallyChecked
                           : wparam == win::BST_CHECKED     ? Qt::Checked
                                                            : Qt::Unchecked);
      else
        button->setChecked(wparam == win::BST_CHECKED);
      return 0;
    case win::BM_CLICK:
      if (button->isEnabled())
        button->click();
      return 0;
    default:
      return 0;
  }
}

// What a dialog does with the messages its dialog procedure leaves; -1 for the others.
win::LRESULT DialogDefaults(WindowState& state, win::UINT message, win::WPARAM wparam) {
  switch (message) {
    case win::WM_CLOSE:
      // Closing takes the same path as Escape: the dialog receives IDCANCEL and decides for itself
      // whether to end.
      win::SendMessage(state.hwnd, win::WM_COMMAND, win::MAKEWPARAM(win::IDCANCEL, win::BN_CLICKED),
                       reinterpret_cast<win::LPARAM>(win::GetDlgItem(state.hwnd, win::IDCANCEL)));
      return 0;
    case win::DM_GETDEFID:
      // An id of 0 means none was set and falls back to IDOK. The high word marks the answer as
      // holding an id.
      return win::MAKEWPARAM(
          static_cast<win::WORD>(state.default_id ? state.default_id : win::IDOK),
          static_cast<win::WORD>(win::DC_HASDEFID));
    case win::DM_SETDEFID:
      state.default_id = static_cast<int>(wparam);
      return win::TRUE;
    case win::WM_SETFOCUS:
      // The focus goes on to the control that had it last, as a dialog gives it back.
      if (win::HWND last = state.focus_child; last && win::IsWindow(last) &&
                                              win::IsChild(state.hwnd, last) &&
                                              win::IsWindowEnabled(last)) {
        win::SetFocus(last);
        return 0;
      }
      return -1;
    default:
      return -1;
  }
}

// Runs the creation hook and keeps the new window's state and widget (made here unless given).
void Adopt(win::HWND hwnd,
           const win::CREATESTRUCT& create,
           WindowKind kind,
           std::unique_ptr<NativeControl> control) {
  // Runs before the state exists, so FindWindowState still returns null for this window inside the
  // hook.
  if (auto hook = std::exchange(creation_hook, nullptr))
    hook(hwnd);
  auto state = std::make_unique<WindowState>();
  state->hwnd = hwnd;
  state->kind = kind;
  if (kind == WindowKind::kControl) {
    // A parent without a state leaves the control without a parent widget and with no offset for a
    // menu bar.
    WindowState* parent = FindWindowState(create.hwndParent);
    state->widget = new ControlWidget(hwnd, parent ? parent->widget.data() : nullptr);
    state->widget->setGeometry(create.x, create.y + (parent ? parent->client_top : 0),
                               std::max(create.cx, 0), std::max(create.cy, 0));
  } else {
    state->widget = MakeWidget(*state, create);
  }
  state->control = std::move(control);
  {
    // Both maps and the parent's or top-level list are updated under one lock. The widget's
    // address is used as a key before the state is moved into States. New top-level windows go to
    // the front of their list, new children to the end of theirs.
    std::lock_guard guard(StatesLock());
    WidgetWindows()[state->widget.data()] = hwnd;
    if (IsOwnedPopup(create) || !create.hwndParent)
      TopLevelWindows().insert(TopLevelWindows().begin(), hwnd);
    else if (WindowState* parent = FindWindowState(create.hwndParent))
      parent->children.push_back(hwnd);
    States()[hwnd] = std::move(state);
  }
  // The local pointer is empty after the move, so the state is looked up again.
  WindowState* adopted = FindWindowState(hwnd);
  // Changing window flags in SetOwner hides a widget in Qt, so this has to precede ApplyStyle,
  // which shows it.
  if (IsOwnedPopup(create))
    SetOwner(*adopted, create.hwndParent);
  if (kind == WindowKind::kWindow || kind == WindowKind::kDialog || kind == WindowKind::kStatic)
    InstallPaintFilter(*adopted);
  // Comes last because showing the widget can deliver events at once, and their handlers need the
  // state and maps in place.
  ApplyStyle(*adopted, static_cast<win::DWORD>(create.style));
}

win::LRESULT ControlProc(win::HWND hwnd,
                         win::UINT message,
                         win::WPARAM wparam,
                         win::LPARAM lparam) {
  // The state is made here, so messages that come earlier, or after Forget, find none and get the
  // default handling below.
  if (message == win::WM_NCCREATE) {
    const auto& create = *reinterpret_cast<const win::CREATESTRUCT*>(lparam);
    char class_name[64] = {};
    win::GetClassName(hwnd, class_name, sizeof class_name);
    Adopt(hwnd, create, KindOfClass(class_name), nullptr);
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
  WindowState* state = FindWindowState(hwnd);
  if (!state)
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  // The dialog procedure has the first say. A nonzero answer ends the message, giving TRUE for
  // WM_INITDIALOG and 0 for others; after zero, DialogDefaults is tried and then the common
  // switch.
  if (state->kind == WindowKind::kDialog && state->dialog_proc && message != kRunOnWindowThread &&
      state->dialog_proc(hwnd, message, wparam, lparam))
    return message == win::WM_INITDIALOG ? win::TRUE : 0;
  if (state->kind == WindowKind::kDialog) {
    // Here -1 is a marker for "not handled" and not a result, so the message goes on to the
    // switch.
    win::LRESULT handled = DialogDefaults(*state, message, wparam);
    if (handled != -1)
      return handled;
  }
  switch (message) {
    case kRunOnWindowThread:
      return (*reinterpret_cast<const std::function<win::LRESULT()>*>(lparam))();
    case win::WM_SETTEXT: {
      // The window text is stored before the widget changes. A null lparam shows as empty text.
      win::LRESULT result = win::DefWindowProc(hwnd, message, wparam, lparam);
      SetWidgetText(*state, FromAnsi(lparam ? reinterpret_cast<const char*>(lparam) : ""));
      return result;
    }
    case win::WM_PAINT:
    case win::WM_ERASEBKGND:
      return DefaultPaint(*state, message, wparam);
    case win::WM_SETFONT:
      state->font = wparam;
      SetWidgetFont(*state);
      return 0;
    case win::WM_GETFONT:
      return static_cast<win::LRESULT>(state->font);
    case win::WM_NCHITTEST:
      // SS_NOTIFY decides whether a static takes the mouse itself; without it StaticWidget lets
      // the event go to its parent.
      if (state->kind == WindowKind::kStatic)
        return (win::GetWindowLongPtr(hwnd, win::GWL_STYLE) & win::SS_NOTIFY) ? win::HTCLIENT
                                                                              : win::HTTRANSPARENT;
      return win::HTCLIENT;
    case win::WM_STYLECHANGED:
      // Changes of the extended style arrive with another index in wparam and do not touch the
      // widget.
      if (wparam == static_cast<win::WPARAM>(win::GWL_STYLE))
        ApplyStyle(*state, reinterpret_cast<const win::STYLESTRUCT*>(lparam)->styleNew);
      return 0;
    case win::WM_SETICON: {
      // Slot 1 holds the big icon and slot 0 whatever else is set. The old handle goes back to the
      // sender; the big icon alone is shown on the widget.
      win::HICON& slot = state->icons[wparam == win::ICON_BIG ? 1 : 0];
      win::HICON old = std::exchange(slot, reinterpret_cast<win::HICON>(lparam));
      if (state->widget && wparam == win::ICON_BIG)
        state->widget->setWindowIcon(QPixmap::fromImage(IconImage(slot, 32)));
      return reinterpret_cast<win::LRESULT>(old);
    }
    case win::WM_GETICON:
      return reinterpret_cast<win::LRESULT>(state->icons[wparam == win::ICON_BIG ? 1 : 0]);
    case win::STM_SETICON: {
      win::HICON old = std::exchange(state->static_icon, reinterpret_cast<win::HICON>(wparam));
      SetIconImage(*state);
      return reinterpret_cast<win::LRESULT>(old);
    }
    case win::STM_GETICON:
      return reinterpret_cast<win::LRESULT>(state->static_icon);
    case win::BM_GETCHECK:
    case win::BM_SETCHECK:
    case win::BM_CLICK:
      return ButtonMessage(*state, message, wparam);
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      if (state->kind == WindowKind::kEdit)
        Notify(hwnd, message == win::WM_SETFOCUS ? win::EN_SETFOCUS : win::EN_KILLFOCUS);
      return win::DefWindowProc(hwnd, message, wparam, lparam);
    case win::EM_GETSEL:
    case win::EM_SETSEL:
    case win::EM_SCROLLCARET:
    case win::EM_LIMITTEXT:
    case win::EM_GETLIMITTEXT:
    case win::EM_STREAMIN:
    case win::EM_SETOPTIONS:
    case win::EM_GETOPTIONS:
      if (state->kind == WindowKind::kEdit)
        return EditMessage(*state, message, wparam, lparam);
      return win::DefWindowProc(hwnd, message, wparam, lparam);
    case win::WM_NCDESTROY:
      // The state pointer is dead after this call, so the line below uses just the message's own
      // values.
      Forget(hwnd);
      return win::DefWindowProc(hwnd, message, wparam, lparam);
    default:
      return win::DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace

// Entry for controls that bring their own NativeControl: they get a ControlWidget rather than a
// standard Qt control, and the state takes ownership of the object. ForgetControlWindow undoes it.
void AdoptControlWindow(win::HWND hwnd,
                        const win::CREATESTRUCT& create,
                        std::unique_ptr<NativeControl> control) {
  Adopt(hwnd, create, WindowKind::kControl, std::move(control));
}

void ForgetControlWindow(win::HWND hwnd) {
  Forget(hwnd);
}

// Sends WM_COMMAND to the parent with the control's id in the low word and the code in the high
// word. The call waits for the parent's answer and returns it, or 0 without a parent.
win::LRESULT Notify(win::HWND control, win::WORD code) {
  win::HWND parent = win::GetParent(control);
  if (!parent)
    return 0;
  auto id = static_cast<win::WORD>(win::GetDlgCtrlID(control));
  return win::SendMessage(parent, win::WM_COMMAND, win::MAKEWPARAM(id, code),
                          reinterpret_cast<win::LPARAM>(control));
}

void RegisterWindowClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterTreeViewClass();
    RegisterListViewClass();
    RegisterHeaderClass();
    RegisterComboBoxClasses();
    RegisterToolTipClass();
    RegisterProgressClass();
    RegisterAnimateClass();
    RegisterWindowDcs();
    // These classes share ControlProc, which tells them apart by class name when the window is
    // created.
    for (const char* name :
         {"#32770", "Button", "Static", "Edit", win::RICHEDIT_CLASS, kPlainWindowClass}) {
      win::WNDCLASSEX window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = ControlProc;
      window_class.lpszClassName = name;
      win::RegisterClassEx(&window_class);
    }
  });
}

// Returns null for an unknown or null handle. The state belongs to the map, so the pointer is
// valid until Forget runs for that window.
WindowState* FindWindowState(win::HWND hwnd) {
  auto found = States().find(hwnd);
  return found == States().end() ? nullptr : found->second.get();
}

win::HWND WindowOfWidget(const QWidget* widget) {
  std::lock_guard guard(StatesLock());
  auto found = WidgetWindows().find(widget);
  return found == WidgetWindows().end() ? nullptr : found->second;
}

std::vector<win::HWND>& TopLevelWindows() {
  static auto* windows = new std::vector<win::HWND>;
  return *windows;
}

std::vector<win::HWND>* SiblingsOf(win::HWND hwnd) {
  win::HWND parent = win::GetParent(hwnd);
  WindowState* own = FindWindowState(hwnd);
  // GetParent can return the owner of an owned pop-up, but Adopt files such a window among the
  // top-level ones. The owner test sends it to that list instead of the owner's children.
  if (!parent || (own && own->owner && own->widget && own->widget->isWindow()))
    return &TopLevelWindows();
  WindowState* state = FindWindowState(parent);
  return state ? &state->children : nullptr;
}

void SetOwner(WindowState& state, win::HWND owner) {
  // The owner is recorded even when the early return below skips the Qt side, so OwnedWindows can
  // still find the window.
  state.owner = owner;
  QWidget* widget = state.widget;
  WindowState* owner_state = FindWindowState(owner);
  if (!widget || !widget->isWindow() || !owner_state || !owner_state->widget)
    return;
  // The window system keeps an owned window above its owner's top-level window, as a dialog.
  QWidget* owner_window = owner_state->widget->window();
  if (widget->windowType() != Qt::Dialog)
    widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  // windowHandle() is null until a native window exists. Asking both widgets for winId() creates
  // one, so the transient link has two real ends.
  widget->winId();
  owner_window->winId();
  widget->windowHandle()->setTransientParent(owner_window->windowHandle());
}

std::vector<win::HWND> OwnedWindows(win::HWND owner) {
  std::vector<win::HWND> owned;
  // If A has a child B and a pop-up is owned by B, the walk goes from B to A and counts the pop-up
  // as A's. The result is a separate list, so destroying windows while going through it does not
  // disturb the loop.
  for (win::HWND window : TopLevelWindows()) {
    WindowState* state = FindWindowState(window);
    if (state && state->owner && state->owner != window) {
      // Owned by the window or by one of its children.
      for (win::HWND at = state->owner; at; at = win::GetParent(at)) {
        if (at == owner) {
          owned.push_back(window);
          break;
        }
      }
    }
  }
  return owned;
}

void SetCreationHook(std::function<void(win::HWND)> hook) {
  creation_hook = std::move(hook);
}

// Calls the work directly when already on the window's thread. Otherwise SendMessage waits until
// ControlProc has run it, which keeps the referenced function alive for long enough.
win::LRESULT OnWindowThread(win::HWND hwnd, const std::function<win::LRESULT()>& work) {
  if (win::GetWindowThreadProcessId(hwnd, nullptr) == win::GetCurrentThreadId())
    return work();
  return win::SendMessage(hwnd, kRunOnWindowThread, 0, reinterpret_cast<win::LPARAM>(&work));
}

void ApplyStyle(WindowState& state, win::DWORD style) {
  QWidget* widget = state.widget;
  if (!widget)
    return;
  // Read before setEnabled so that the focus is restored on a change from disabled to enabled, not
  // on each style update.
  const bool was_enabled = widget->isEnabled();
  widget->setEnabled(!(style & win::WS_DISABLED));
  // The focus given to a control while its window was disabled (behind a message box) takes
  // effect once the window is enabled again.
  if (!was_enabled && widget->isEnabled()) {
    const win::HWND focus = win::GetFocus();
    WindowState* focus_state = focus ? FindWindowState(focus) : nullptr;
    if (focus_state && focus_state->widget && widget->isAncestorOf(focus_state->widget))
      focus_state->widget->setFocus(Qt::OtherFocusReason);
  }
  bool visible = style & win::WS_VISIBLE;
  // The two values are equal exactly when they disagree in meaning: hidden but wanted visible, or
  // shown but not wanted. isHidden() tells the widget's own setting, so a child under a hidden
  // parent is not taken for hidden.
  if (widget->isHidden() == visible)
    widget->setVisible(visible);
}

}  // namespace ui
