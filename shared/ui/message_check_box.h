// MessageCheckBox (dialog 9100): a message box with a "Don't show this dialog again." check box,
// whose state the caller reads after the box has ended.
#ifndef SHARED_UI_MESSAGE_CHECK_BOX_H_
#define SHARED_UI_MESSAGE_CHECK_BOX_H_

#include <string>

#include "shared/ui/quor_dialog.h"

class MessageCheckBox : public QuorDialog {
 public:
  static constexpr win::UINT kTemplateId = 9100;
  static constexpr int kCheckBoxId = 9300;
  static constexpr int kTextId = 9301;
  static constexpr int kIconId = 9302;

  MessageCheckBox(mfc::CWnd* parent,
                  std::string text,
                  win::UINT type,
                  win::HINSTANCE resources = mfc::AfxGetResourceHandle());
  MessageCheckBox(mfc::CWnd* parent,
                  win::UINT text_id,
                  win::UINT type,
                  win::HINSTANCE resources = mfc::AfxGetResourceHandle());

  // IDOK, IDCANCEL, IDYES or IDNO; in quiet mode the quiet answer without showing anything.
  win::INT_PTR DoModal() override;
  bool IsChecked() const { return checked_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  bool IsYesNo() const { return (type_ & win::MB_TYPEMASK) == win::MB_YESNO; }
  void ReadCheck();

  std::string text_;
  win::UINT type_;
  bool checked_ = false;
};

#endif  // SHARED_UI_MESSAGE_CHECK_BOX_H_
