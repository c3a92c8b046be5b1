#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/icons.h"
#include "platform/ui/message_box_info.h"
#include "platform/ui/responder.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"
#include "platform/win/display.h"

namespace ui {
namespace {

struct BoxButton {
  int id;
  const char* text;
};

constexpr int kIconControl = 20;
constexpr int kTextControl = 0xFFFF;
constexpr int kButtonWidth = 75, kButtonHeight = 23, kGap = 6, kMargin = 12;

std::vector<BoxButton> ButtonsOf(win::UINT type) {
  switch (type & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL:
      return {{win::IDOK, "OK"}, {win::IDCANCEL, "Cancel"}};
    case win::MB_ABORTRETRYIGNORE:
      return {{win::IDABORT, "&Abort"}, {win::IDRETRY, "&Retry"}, {win::IDIGNORE, "&Ignore"}};
    case win::MB_YESNOCANCEL:
      return {{win::IDYES, "&Yes"}, {win::IDNO, "&No"}, {win::IDCANCEL, "Cancel"}};
    case win::MB_YESNO:
      return {{win::IDYES, "&Yes"}, {win::IDNO, "&No"}};
    case win::MB_RETRYCANCEL:
      return {{win::IDRETRY, "&Retry"}, {win::IDCANCEL, "Cancel"}};
    case win::MB_CANCELTRYCONTINUE:
      return {{win::IDCANCEL, "Cancel"},
              {win::IDTRYAGAIN, "&Try Again"},
              {win::IDCONTINUE, "&Continue"}};
    default:
      return {{win::IDOK, "OK"}};
  }
}

const char* IconOf(win::UINT type) {
  switch (type & win::MB_ICONMASK) {
    case win::MB_ICONERROR:
      return win::IDI_ERROR;
    case win::MB_ICONQUESTION:
      return win::IDI_QUESTION;
    case win::MB_ICONWARNING:
      return win::IDI_WARNING;
    case win::MB_ICONINFORMATION:
      return win::IDI_INFORMATION;
    default:
      return nullptr;
  }
}

std::map<win::HWND, MessageBoxInfo>& Boxes() {
  static auto* boxes = new std::map<win::HWND, MessageBoxInfo>;
  return *boxes;
}

// The buttons end the box with their ids; Escape (IDCANCEL) only when the box can be cancelled.
win::INT_PTR BoxProc(win::HWND box, win::UINT message, win::WPARAM wparam, win::LPARAM) {
  if (message == win::WM_INITDIALOG)
    return win::TRUE;
  if (message != win::WM_COMMAND)
    return win::FALSE;
  int id = win::LOWORD(wparam);
  auto found = Boxes().find(box);
  if (found == Boxes().end())
    return win::FALSE;
  std::vector<BoxButton> buttons = ButtonsOf(found->second.type);
  bool known = std::any_of(buttons.begin(), buttons.end(),
                           [id](const BoxButton& button) { return button.id == id; });
  if (!known && id == win::IDCANCEL && buttons.size() == 1)
    id = buttons.front().id;
  else if (!known)
    return win::TRUE;
  win::EndDialog(box, id);
  return win::TRUE;
}

win::HWND MakeBox(win::HWND owner,
                  const std::string& text,
                  const std::string& caption,
                  win::UINT type) {
  RegisterWindowClasses();
  std::vector<BoxButton> buttons = ButtonsOf(type);
  const char* icon_name = IconOf(type);
  QFontMetrics metrics(QApplication::font());
  QRect text_box = metrics.boundingRect(QRect(0, 0, 400, 4000), Qt::TextWordWrap, FromAnsi(text));
  int icon_width = icon_name ? 32 + kMargin : 0;
  int buttons_width = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
  int width = std::max({icon_width + text_box.width(), buttons_width, 160}) + 2 * kMargin;
  int body = std::max(text_box.height(), icon_name ? 32 : 0);
  int height = kMargin + body + kMargin + kButtonHeight + kMargin;
  int x = (win::GetSystemMetrics(win::SM_CXSCREEN) - width) / 2;
  int y = (win::GetSystemMetrics(win::SM_CYSCREEN) - height) / 2;
  win::HWND box = win::CreateWindowEx(win::WS_EX_DLGMODALFRAME, "#32770", caption.c_str(),
                                      win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU, x, y,
                                      width, height, nullptr, nullptr, nullptr, nullptr);
  if (!box)
    return nullptr;
  auto id_menu = [](int id) {
    return reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id));
  };
  constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;
  if (icon_name) {
    win::HWND icon = win::CreateWindowEx(0, "Static", "", kChild | win::SS_ICON, kMargin, kMargin,
                                         32, 32, box, id_menu(kIconControl), nullptr, nullptr);
    win::SendMessage(icon, win::STM_SETICON,
                     reinterpret_cast<win::WPARAM>(win::LoadIcon(nullptr, icon_name)), 0);
  }
  win::CreateWindowEx(0, "Static", text.c_str(), kChild, kMargin + icon_width, kMargin,
                      text_box.width() + 4, body, box, id_menu(kTextControl), nullptr, nullptr);
  std::size_t default_index = (type & win::MB_DEFMASK) >> 8;
  if (default_index >= buttons.size())
    default_index = 0;
  int left = (width - buttons_width) / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    win::DWORD kind = i == default_index ? win::BS_DEFPUSHBUTTON : win::BS_PUSHBUTTON;
    win::CreateWindowEx(0, "Button", buttons[i].text, kChild | win::WS_TABSTOP | kind,
                        left + static_cast<int>(i) * (kButtonWidth + kGap),
                        height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight, box,
                        id_menu(buttons[i].id), nullptr, nullptr);
  }
  WindowState* state = FindWindowState(box);
  SetOwner(*state, owner);
  state->default_id = buttons[default_index].id;
  state->dialog_proc = BoxProc;
  Boxes()[box] = MessageBoxInfo{text, type, buttons[default_index].id};
  win::SetFocus(win::GetDlgItem(box, buttons[default_index].id));
  return box;
}

}  // namespace

const MessageBoxInfo* FindMessageBoxInfo(win::HWND window) {
  auto found = Boxes().find(window);
  return found == Boxes().end() ? nullptr : &found->second;
}

}  // namespace ui

namespace win {

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  int answer = 0;
  ui::RunOnGuiThread([&] {
    HWND box = ui::MakeBox(owner, text ? text : "", caption ? caption : "Error", type);
    if (!box)
      return;
    answer = static_cast<int>(ui::RunDialogModally(box, owner));
    ui::Boxes().erase(box);
  });
  return answer;
}

BOOL MessageBeep(UINT type) {
  ui::Responder::Instance().NoteBeep(type);
  return win::TRUE;
}

}  // namespace win
