// CPropertySheet and CPropertyPage: a window that shows one of its pages at a time, with the
// sheet's own buttons (Back, Next, Finish, Cancel in wizard mode; OK, Cancel otherwise). A page's
// window is made from its child dialog template when the page is first shown. Button presses
// come as WM_COMMAND of the buttons or as PSM_PRESSBUTTON; the active page is asked before the
// sheet moves or closes.
#ifndef PLATFORM_UI_PROPERTY_SHEET_H_
#define PLATFORM_UI_PROPERTY_SHEET_H_

#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace win {

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;

inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_CANCEL = 5;

inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

inline constexpr DWORD PSH_WIZARD = 0x20;

// The sheet's own buttons.
inline constexpr int ID_WIZBACK = 0x3023;
inline constexpr int ID_WIZNEXT = 0x3024;
inline constexpr int ID_WIZFINISH = 0x3025;

}  // namespace win

namespace mfc {

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  // The template is looked for in `resources` (by default the caller's resource handle).
  explicit CPropertyPage(win::UINT template_id, win::HINSTANCE resources = AfxGetResourceHandle());

  // The page becomes the active one; false keeps the sheet where it was.
  virtual bool OnSetActive();
  // The page is left; false keeps it active.
  virtual bool OnKillActive();
  // 0 moves to the page before (after); -1 stays; another value names the page's template.
  virtual win::LRESULT OnWizardBack();
  virtual win::LRESULT OnWizardNext();
  // True closes the sheet.
  virtual bool OnWizardFinish();
  // True lets the sheet close through Cancel or its close box.
  virtual bool OnQueryCancel();
  // A page's Enter and Escape belong to the sheet.
  void OnOK() override;
  void OnCancel() override;

  CPropertySheet* GetSheet() const { return sheet_; }

 protected:
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  struct Header {
    win::DWORD dwFlags = 0;
  };

  // The pages are not owned.
  explicit CPropertySheet(const char* caption = "",
                          CWnd* parent = nullptr,
                          win::UINT select_page = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  // -1 when the page is not one of this sheet's.
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return active_; }
  // False (nothing changes) for an index out of range or a page that refuses.
  bool SetActivePage(int index);
  bool SetActivePage(CPropertyPage* page);
  void SetWizardMode() { m_psh.dwFlags |= win::PSH_WIZARD; }
  bool IsWizard() const { return (m_psh.dwFlags & win::PSH_WIZARD) != 0; }
  // Enables Back and Next and shows Finish in place of Next, by PSWIZB_* flags.
  void SetWizardButtons(win::DWORD flags);
  // As a click of that sheet button.
  void PressButton(int button);

  // Runs the sheet until a page lets it close; answers ID_WIZFINISH, IDOK or IDCANCEL.
  virtual win::INT_PTR DoModal();
  // A modeless sheet.
  bool Create(CWnd* parent = nullptr);
  // Set up once the sheet's window and its first page exist.
  virtual bool OnInitDialog();
  bool IsEnded() const { return ended_; }
  int GetResult() const { return result_; }

  Header m_psh;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  bool MakeWindow(CWnd* owner, bool visible);
  bool MakePageWindow(CPropertyPage* page);
  void MoveBy(int step, win::LRESULT answer);
  void End(int result);

  std::string caption_;
  CWnd* parent_;
  std::vector<CPropertyPage*> pages_;
  int first_page_;
  int active_ = -1;
  bool ended_ = false;
  int result_ = win::IDCANCEL;
};

}  // namespace mfc

#endif  // PLATFORM_UI_PROPERTY_SHEET_H_
