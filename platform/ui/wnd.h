// CWnd: a C++ object over a window of the GUI layer. Messages reach the object's WindowProc
// (the window is subclassed while attached); what it leaves goes to the window class.
#ifndef PLATFORM_UI_WND_H_
#define PLATFORM_UI_WND_H_

#include <string>

#include "platform/mfc/object.h"
#include "platform/ui/paint.h"
#include "platform/ui/user.h"

namespace win {
struct GUID;
struct IUnknown;
}  // namespace win

namespace mfc {

class CDataExchange;
class CFile;

// A notification reflected to the window that sent it: WM_REFLECT_BASE + WM_NOTIFY (0xBC4E) or
// WM_REFLECT_BASE + WM_COMMAND (0xBD11), with the notification's wParam and lParam. CWnd hands
// it to OnChildNotify.
inline constexpr win::UINT WM_REFLECT_BASE = 0xBC00;

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)

 public:
  static constexpr win::UINT kHelpContext = 1;  // HELP_CONTEXT

  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The object attached to the window, else a temporary one kept while the window lives.
  static CWnd* FromHandle(win::HWND hwnd);
  // The object attached to the window, or null.
  static CWnd* FromHandlePermanent(win::HWND hwnd);

  operator win::HWND() const { return m_hWnd; }
  win::HWND GetSafeHwnd() const { return m_hWnd; }

  bool Attach(win::HWND hwnd);
  win::HWND Detach();
  bool SubclassWindow(win::HWND hwnd);
  bool SubclassDlgItem(win::UINT id, CWnd* parent);
  win::HWND UnsubclassWindow();

  // A window of a GUI class ("#32770", "Button", "Static", "Edit"; null: a plain window) made on
  // the GUI thread, attached to this object from its first message on.
  virtual bool CreateEx(win::DWORD ex_style,
                        const char* class_name,
                        const char* window_name,
                        win::DWORD style,
                        const win::RECT& rect,
                        CWnd* parent,
                        win::UINT id);
  virtual bool DestroyWindow();
  // Places the ActiveX control of `clsid` in `parent` at `rect`, with control id `id` and the
  // visibility, tab stop and group of `style`; this object then stands for the control's window
  // (which belongs to the control) until DestroyWindow closes the control. False with the last
  // error set when the class is not registered or will not activate in place.
  bool CreateControl(const win::GUID& clsid,
                     const char* window_name,
                     win::DWORD style,
                     const win::RECT& rect,
                     CWnd* parent,
                     win::UINT id);
  // As above, the control loading the state it saved from `persist` (when given), from the
  // file's position, which is left after what the control read; `storage` asks for the state as
  // a structured storage, which this layer does not keep (ERROR_NOT_SUPPORTED). A licensed class
  // is made for `licence_key` (when given) through its licensing factory.
  bool CreateControl(const win::GUID& clsid,
                     const char* window_name,
                     win::DWORD style,
                     const win::RECT& rect,
                     CWnd* parent,
                     win::UINT id,
                     CFile* persist,
                     bool storage,
                     const char16_t* licence_key);
  // The control CreateControl placed, or the one whose window this object subclassed (not
  // counted: valid while the control is placed); null for any other window.
  win::IUnknown* GetControlUnknown() const;

  win::LRESULT SendMessage(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0);
  bool PostMessage(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0);

  bool ShowWindow(int command);
  bool IsWindowVisible() const;
  bool EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  win::DWORD GetStyle() const;
  win::DWORD GetExStyle() const;
  bool ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
  bool SetWindowPos(const CWnd* insert_after, int x, int y, int cx, int cy, win::UINT flags);
  void MoveWindow(int x, int y, int width, int height, bool repaint = true);
  void MoveWindow(const win::RECT& rect, bool repaint = true);
  void GetWindowRect(win::RECT* rect) const;
  void GetClientRect(win::RECT* rect) const;
  void ScreenToClient(win::RECT* rect) const;
  void ClientToScreen(win::RECT* rect) const;
  void CenterWindow(CWnd* alternate_owner = nullptr);

  void SetWindowText(const char* text);
  std::string GetWindowText() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void SetDlgItemText(int id, const char* text);
  std::string GetDlgItemText(int id) const;
  void CheckDlgButton(int id, win::UINT check);
  win::UINT IsDlgButtonChecked(int id) const;
  CWnd* GetParent() const;
  // The owner SetOwner gave, else the window's owner or parent.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* SetFocus();
  static CWnd* GetFocus();
  win::HICON SetIcon(win::HICON icon, bool big);
  win::HICON GetIcon(bool big) const;
  void Invalidate(bool erase = true);
  bool RedrawWindow(const win::RECT* rect = nullptr,
                    void* region = nullptr,
                    win::UINT flags = win::RDW_INVALIDATE | win::RDW_UPDATENOW | win::RDW_ERASE);
  void InvalidateRect(const win::RECT* rect, bool erase = true);
  void UpdateWindow();
  win::UINT_PTR SetTimer(win::UINT_PTR id, win::UINT elapse);
  bool KillTimer(win::UINT_PTR id);
  // WM_SETREDRAW.
  void SetRedraw(bool redraw = true);
  CWnd* SetCapture();
  int GetScrollPos(int bar) const;
  int SetScrollPos(int bar, int position, bool redraw = true);
  void ShowScrollBar(win::UINT bar, bool show = true);
  // MFC's wait cursor (counted, for the whole GUI thread).
  void BeginWaitCursor();
  void EndWaitCursor();

  // Asks for help on `data` (HELP_CONTEXT: a context id) in the application's help file.
  virtual void WinHelp(win::ULONG_PTR data, win::UINT command = kHelpContext);

  // MFC's pre-translation: each input message of this window (or of a child) is offered here
  // before the window gets it; true when it was handled there.
  virtual bool PreTranslateMessage(win::MSG* message);
  // Offers the message to the objects of its window and of its parents, up to `stop`.
  static bool WalkPreTranslateTree(win::HWND stop, win::MSG* message);

  // Command routing of a command or notification (`code` holds the notification code and, for
  // WM_NOTIFY, WM_NOTIFY in its high word): true when a handler took it. None here.
  virtual bool OnCmdMsg(win::UINT id, int code, void* extra);

  // Dialog data exchange: controls to members (false) or members from controls (true).
  bool UpdateData(bool save_and_validate = true);

  win::HWND m_hWnd = nullptr;

 protected:
  friend win::LRESULT AfxWndProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

  virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  virtual win::LRESULT DefWindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  // True when the command was handled. A control's notification is first reflected to the
  // control's object (OnChildNotify); none is handled here.
  virtual bool OnCommand(win::WPARAM wparam, win::LPARAM lparam);
  // WM_NOTIFY from a child: first reflected to the child's object (OnChildNotify, as MFC
  // reflects notifications), then offered here; true (with *result) when handled.
  virtual bool OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result);
  // A notification of this window's own, reflected by its parent (directly, or as a message
  // WM_REFLECT_BASE + WM_NOTIFY or WM_COMMAND); true when handled (the parent then does not see
  // it).
  virtual bool OnChildNotify(win::UINT message,
                             win::WPARAM wparam,
                             win::LPARAM lparam,
                             win::LRESULT* result);
  // The current message's default processing.
  win::LRESULT Default(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    return DefWindowProc(message, wparam, lparam);
  }
  // When the object is attached to its window, before it gets the window's messages.
  virtual void PreSubclassWindow();
  virtual void OnWindowPosChanging(win::WINDOWPOS* position);
  virtual void OnTimer(win::UINT_PTR id);
  virtual void OnDestroy();
  // After the window is gone (the object is detached already).
  virtual void PostNcDestroy();
  virtual void DoDataExchange(CDataExchange* exchange);

  win::WNDPROC m_pfnSuper = nullptr;
  win::HWND m_hWndOwner = nullptr;

 private:
  // The window is an ActiveX control's, placed by CreateControl.
  bool control_ = false;
  // The object the window had when this one subclassed it; it gets what this one leaves.
  CWnd* super_object_ = nullptr;
};

// Every window of an attached object is subclassed to this procedure.
win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool save_and_validate)
      : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}
  // The control of that id; Fail()s when there is none.
  win::HWND PrepareCtrl(int id);
  // Stops the exchange (UpdateData answers false).
  [[noreturn]] void Fail();

  bool m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  win::HWND m_hWndLastControl = nullptr;  // the control PrepareCtrl gave last
};

void DDX_Text(CDataExchange* exchange, int id, std::string& value);
// Attaches `control` to the dialog's control (subclassing it) the first time.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
// Sets the edit's limit (EM_LIMITTEXT) when loading; fails a longer text when saving.
void DDV_MaxChars(CDataExchange* exchange, const std::string& value, int count);
// The check state of a check box (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE).
void DDX_Check(CDataExchange* exchange, int id, int& value);

}  // namespace mfc

#endif  // PLATFORM_UI_WND_H_
