// The dialog that shows one of the engine's settings trees (system settings, application
// settings, files and folders) in the tree control, whose translator is the engine. OK has the
// control hand its whole tree, with the user's selection, to the engine; Cancel sends nothing.
// The tree fetches an item's children only when it is opened, and the engine answers a partly
// selected item as not selected: before the user sees the tree, the selected items below each
// partly selected one are given to it, so that it shows them and OK hands them back.
#ifndef WIZARD_UI_PAGES_SETTINGS_TREE_DLG_H_
#define WIZARD_UI_PAGES_SETTINGS_TREE_DLG_H_

#include <string>
#include <vector>

#include "shared/ui/quor_dialog.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/ui/talvora_ax_tree_control.h"

class SettingsTreeDlg : public QuorDialog {
 public:
  static constexpr win::UINT kTemplate = 3125;
  static constexpr int kTree = 3739;

  // `caption_id` is a string number; `initialize_request_id` the TEXT resource of the tree's
  // Initialize request.
  SettingsTreeDlg(win::UINT caption_id,
                  std::string get_method,
                  win::UINT initialize_request_id,
                  KYVEngineDriverPtr driver,
                  mfc::CWnd* parent);
  ~SettingsTreeDlg() override;

  // Items with this title are hidden; before DoModal.
  void AddHiddenTitle(const std::string& title);

  TalvoraAXTreeControl& GetTree() { return tree_; }

 protected:
  void DoDataExchange(mfc::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  win::ComPtr<ITalvoraXML> EngineXML() const;
  // The selected items below the partly selected items under `parent_path`, level by level.
  void LoadPartlySelected(const std::string& parent_path, int depth);

  TalvoraAXTreeControl tree_;
  std::vector<std::string> hidden_titles_;
  std::string caption_;
  std::string get_method_;
  win::UINT initialize_request_id_;
  KYVEngineDriverPtr driver_;
};

#endif  // WIZARD_UI_PAGES_SETTINGS_TREE_DLG_H_
