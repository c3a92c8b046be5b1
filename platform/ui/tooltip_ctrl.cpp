/*
 * Wraps the tooltip control in an object whose methods turn their arguments into TTM_ messages. A
 * tool is named by its window and id, which must be the same pair in later calls as in AddTool.
 * The tool's state lives in the control's window, so nothing is stored here.
 */
#include "platform/ui/tooltip_ctrl.h"

#include <vector>

#include "platform/ui/user.h"

namespace mfc {

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {

// Only lends the text pointer: the buffer must stay alive until the message has been handled.
win::TOOLINFO Tool(CWnd* window, win::UINT_PTR id, char* text) {
  win::TOOLINFO tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window ? window->m_hWnd : nullptr;
  tool.uId = id;
  tool.lpszText = text;
  return tool;
}

}  // namespace

bool CToolTipCtrl::Create(CWnd* parent, win::DWORD style) {
  // The popup is made without a parent and with an empty rectangle; the control sizes and places
  // it when the tip shows.
  if (!CreateEx(0, win::TOOLTIPS_CLASS, nullptr, win::WS_POPUP | style, win::RECT{}, nullptr, 0))
    return false;
  SetOwner(parent);
  return true;
}

bool CToolTipCtrl::AddTool(CWnd* window,
                           const std::string& text,
                           const win::RECT& rect,
                           win::UINT_PTR id) {
  // TOOLINFO wants a writable pointer, so a copy is passed. The control takes its own copy before
  // SendMessage returns, so this one may go afterwards.
  std::string copy = text;
  win::TOOLINFO tool = Tool(window, id, copy.data());
  tool.rect = rect;
  return SendMessage(win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&tool)) != 0;
}

void CToolTipCtrl::DelTool(CWnd* window, win::UINT_PTR id) {
  win::TOOLINFO tool = Tool(window, id, nullptr);
  SendMessage(win::TTM_DELTOOL, 0, reinterpret_cast<win::LPARAM>(&tool));
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* window, win::UINT_PTR id) {
  std::string copy = text;
  win::TOOLINFO tool = Tool(window, id, copy.data());
  SendMessage(win::TTM_UPDATETIPTEXT, 0, reinterpret_cast<win::LPARAM>(&tool));
}

int CToolTipCtrl::GetToolCount() const {
  return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(win::TTM_GETTOOLCOUNT));
}

std::string CToolTipCtrl::GetText(CWnd* window, win::UINT_PTR id) const {
  // Starts out zeroed, so the result is empty if nothing is written. At most 1023 characters fit
  // beside the terminating zero.
  std::vector<char> buffer(1024);
  win::TOOLINFO tool = Tool(window, id, buffer.data());
  const_cast<CToolTipCtrl*>(this)->SendMessage(win::TTM_GETTEXT, buffer.size(),
                                               reinterpret_cast<win::LPARAM>(&tool));
  return buffer.data();
}

void CToolTipCtrl::RelayEvent(win::MSG* message) {
  // Messages relayed before Create or after the window is gone are dropped.
  if (m_hWnd)
    SendMessage(win::TTM_RELAYEVENT, 0, reinterpret_cast<win::LPARAM>(message));
}

}  // namespace mfc
