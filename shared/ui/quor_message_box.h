// QuorMessageBox: the application's message box, shown by its constructor, that keeps the main
// window disabled like the engine's dialogs and answers at once in quiet mode.
#ifndef SHARED_UI_QUOR_MESSAGE_BOX_H_
#define SHARED_UI_QUOR_MESSAGE_BOX_H_

#include <string>

#include "platform/res/afx_resource.h"
#include "shared/ui/quor_dialog.h"

class QuorMessageBox : public QuorDialog {
 public:
  QuorMessageBox(const std::string& text, win::UINT type = win::MB_OK, win::UINT help_id = 0);
  // The text is string `id` of the caller's resource handle.
  QuorMessageBox(win::UINT id,
                 win::UINT type = win::MB_OK,
                 win::UINT help_id = 0,
                 win::HINSTANCE resources = mfc::AfxGetResourceHandle());

  int GetAnswer() const { return answer_; }

 private:
  void Show(const std::string& text, win::UINT type, win::UINT help_id);

  int answer_ = 0;
};

// Shows a Win32 error to the user in a QuorMessageBox with the information icon.
class SystemErrorMessageBox {
 public:
  virtual ~SystemErrorMessageBox() = default;

  // The text, a blank and the system's message for the last error (the message alone for an
  // empty text).
  static int ShowLastError(const std::string& text);
  static int ShowLastError();
  // The text is string `id` of the caller's resource handle ("Win32 error # <id>" when it
  // cannot be loaded).
  static int ShowLastError(win::UINT id, win::HINSTANCE resources = mfc::AfxGetResourceHandle());
};

#endif  // SHARED_UI_QUOR_MESSAGE_BOX_H_
