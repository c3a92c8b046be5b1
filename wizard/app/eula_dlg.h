// The licence agreement shown at start-up until the user has agreed once. The answer is stored
// whenever the object goes, shown or not.
#ifndef WIZARD_APP_EULA_DLG_H_
#define WIZARD_APP_EULA_DLG_H_

#include <string>

#include "platform/ui/standard_controls.h"
#include "shared/ui/quor_dialog.h"
#include "wizard/ui/talvora_rich_edit_control.h"

class EulaDlg : public QuorDialog {
 public:
  // Without an agreement text (TEXT 8208) there is nothing to agree to: it counts as accepted.
  explicit EulaDlg(mfc::CWnd* parent = nullptr);
  ~EulaDlg() override;

  // Shows the agreement unless it was accepted; answers whether it is.
  bool Run();

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  mfc::CButton disagree_button_;
  TalvoraRichEditControl agreement_view_;
  bool accepted_ = false;
  std::string agreement_text_;
};

#endif  // WIZARD_APP_EULA_DLG_H_
