// FileCtrlDialog (dialog 9101): a small OK/Cancel prompt over the program's open dialog (the disk
// prompts of spanned files), and ShowFileCtrlDialog, which finds that dialog.
#ifndef SHARED_UI_FILE_CTRL_DIALOG_H_
#define SHARED_UI_FILE_CTRL_DIALOG_H_

#include <string>

#include "platform/ui/dialog.h"

class FileCtrlDialog : public mfc::CDialog {
 public:
  static constexpr win::UINT kTemplateId = 9101;
  static constexpr int kTextId = 9303;

  FileCtrlDialog(std::string text,
                 mfc::CWnd* parent,
                 win::HINSTANCE resources = mfc::AfxGetResourceHandle());
  // Over a program's own dialog `template_id`, whose control `text_id` takes the prompt.
  FileCtrlDialog(std::string text,
                 mfc::CWnd* parent,
                 win::UINT template_id,
                 int text_id,
                 win::HINSTANCE resources);

 protected:
  bool OnInitDialog() override;

 private:
  std::string text_;
  int text_id_ = kTextId;
};

// IDOK or IDCANCEL: the prompt over the first dialog ("#32770") among the top-level windows of
// the calling process, else the platform's message box with MB_ICONWARNING | MB_OKCANCEL.
int ShowFileCtrlDialog(const std::string& text,
                       win::HINSTANCE resources = mfc::AfxGetResourceHandle());

#endif  // SHARED_UI_FILE_CTRL_DIALOG_H_
