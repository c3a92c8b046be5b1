// QuorDialog: the engine's dialog base. While any of its modal loops runs, the thread's main
// window stays disabled; in quiet mode (class-wide) the prompts answer at once without showing
// and other dialogs run out of sight.
#ifndef SHARED_UI_QUOR_DIALOG_H_
#define SHARED_UI_QUOR_DIALOG_H_

#include "platform/ui/dialog.h"

class QuorDialog : public mfc::CDialog {
 public:
  explicit QuorDialog(win::UINT template_id,
                      mfc::CWnd* parent = nullptr,
                      win::HINSTANCE resources = mfc::AfxGetResourceHandle());

  static void SetQuiet(bool quiet);
  static bool IsQuiet();
  static int GetRunningLoopCount();
  // The answer of a prompt in quiet mode, by the button set of its MB_ type.
  static int GetQuietAnswer(win::UINT type);
  // The steps before and after a modal loop: the main window is disabled, and enabled again
  // (repainted, focused) when the last loop ends.
  static void BeginModalLoop();
  static void EndModalLoop();

  win::INT_PTR DoModal() override;

 protected:
  bool OnInitDialog() override;
  bool ContinueModal() override;
  void OnOK() override;
  void OnWindowPosChanging(win::WINDOWPOS* position) override;

 private:
  bool hidden_once_ = false;
};

#endif  // SHARED_UI_QUOR_DIALOG_H_
