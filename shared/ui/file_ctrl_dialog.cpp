/*
 * Prompts with a text over a dialog the process already shows, or in a system message box when it
 * finds none; the constructors keep the text until OnInitDialog can put it into the controls.
 */
#include "shared/ui/file_ctrl_dialog.h"

#include "platform/ui/app.h"
#include "platform/win/process.h"
#include "shared/files/running_process.h"
#include "shared/ui/window_helpers.h"

FileCtrlDialog::FileCtrlDialog(std::string text, mfc::CWnd* parent, win::HINSTANCE resources)
    : CDialog(kTemplateId, parent, resources), text_(std::move(text)) {}

FileCtrlDialog::FileCtrlDialog(std::string text,
                               mfc::CWnd* parent,
                               win::UINT template_id,
                               int text_id,
                               win::HINSTANCE resources)
    : CDialog(template_id, parent, resources), text_(std::move(text)), text_id_(text_id) {}

bool FileCtrlDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(mfc::AfxGetAppName());
  SetDlgItemText(text_id_, text_.c_str());
  return true;
}

int ShowFileCtrlDialog(const std::string& text, win::HINSTANCE resources) {
  RunningProcess self(win::GetCurrentProcessId());
  // The first match returns at once, so later dialogs are not tried; the loop runs to its end only
  // when no window has the class the system gives to dialogs.
  for (win::HWND window : self.GetWindows()) {
    if (GetWindowClassName(window) == "#32770") {
      FileCtrlDialog dialog(text, mfc::CWnd::FromHandle(window), resources);
      return static_cast<int>(dialog.DoModal());
    }
  }
  return win::MessageBox(nullptr, text.c_str(), mfc::AfxGetAppName(),
                         win::MB_ICONWARNING | win::MB_OKCANCEL);
}
