// CDialog: a dialog from a template of a resource library, run modally (DoModal) or not.
#ifndef PLATFORM_UI_DIALOG_H_
#define PLATFORM_UI_DIALOG_H_

#include "platform/res/afx_resource.h"
#include "platform/ui/wnd.h"

namespace mfc {

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  // The template is looked for in `resources` (by default the caller's resource handle).
  explicit CDialog(win::UINT template_id,
                   CWnd* parent = nullptr,
                   win::HINSTANCE resources = AfxGetResourceHandle());

  // Runs the dialog until EndDialog and answers its result; -1 when it cannot be made. Its
  // owner (the parent, else the main window) is disabled meanwhile.
  virtual win::INT_PTR DoModal();
  // A modeless dialog.
  bool Create(CWnd* parent = nullptr);

  virtual bool OnInitDialog();
  // Reads the dialog's data (UpdateData) and ends it with IDOK.
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);
  // Whether the modal loop goes on; false once EndDialog was called.
  virtual bool ContinueModal();

  win::UINT GetTemplateId() const { return template_id_; }

  int m_nModalResult = -1;

 protected:
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

  CWnd* m_pParentWnd;

 private:
  // Makes the window from the template (GUI thread); false when it cannot be made.
  bool CreateFromTemplate(win::HWND owner, bool show);

  win::UINT template_id_;
  win::HINSTANCE resources_;
  bool continue_modal_ = false;
};

}  // namespace mfc

#endif  // PLATFORM_UI_DIALOG_H_
