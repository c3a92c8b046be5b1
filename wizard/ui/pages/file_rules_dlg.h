// The dialog of the engine's file rules (search filters) in the list control, whose translator
// is the engine: Add puts a rule for the typed file pattern in, Remove takes the highlighted one
// out, and Add and OK have the list hand its rules to the engine. Cancel sends nothing.
#ifndef WIZARD_UI_PAGES_FILE_RULES_DLG_H_
#define WIZARD_UI_PAGES_FILE_RULES_DLG_H_

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/ui/standard_controls.h"
#include "shared/ui/quor_dialog.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/ui/talvora_ax_list_control.h"

namespace win {
class EventSink;
}  // namespace win

class FileRulesDlg : public QuorDialog {
 public:
  static constexpr win::UINT kTemplate = 3114;
  static constexpr int kFileTypeEdit = 3767;
  static constexpr int kAddButton = 3737;
  static constexpr int kRulesList = 3756;
  static constexpr int kRemoveButton = 3777;

  FileRulesDlg(KYVEngineDriverPtr driver, mfc::CWnd* parent);
  ~FileRulesDlg() override;

  TalvoraAXListControl& GetRulesList() { return rules_list_; }
  const std::string& GetSelectedName() const { return selected_name_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(win::WPARAM wparam, win::LPARAM lparam) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  win::ComPtr<ITalvoraXML> EngineXML() const;
  // The list's HilitedEvent: the highlighted rule, or none.
  void OnHilited(const std::string& item_name, bool hilited);
  void UpdateButtons();
  void OnAdd();
  void OnRemove();
  void HandRulesToEngine();
  void StopEvents();

  mfc::CButton remove_button_;
  mfc::CButton add_button_;
  TalvoraAXListControl rules_list_;
  std::string file_type_;
  KYVEngineDriverPtr driver_;
  std::string selected_name_;
  win::ComPtr<win::EventSink> events_;
  win::DWORD cookie_ = 0;
};

#endif  // WIZARD_UI_PAGES_FILE_RULES_DLG_H_
