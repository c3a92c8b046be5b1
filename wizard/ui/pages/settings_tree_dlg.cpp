#include "wizard/ui/pages/settings_tree_dlg.h"

#include <utility>

#include "shared/request/talvora_xml_interface.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/ui/pages/custom_migration_requests.h"

SettingsTreeDlg::SettingsTreeDlg(win::UINT caption_id,
                                 std::string get_method,
                                 win::UINT initialize_request_id,
                                 KYVEngineDriverPtr driver,
                                 mfc::CWnd* parent)
    : QuorDialog(kTemplate, parent),
      caption_(LoadResourceString(caption_id)),
      get_method_(std::move(get_method)),
      initialize_request_id_(initialize_request_id),
      driver_(std::move(driver)) {}

SettingsTreeDlg::~SettingsTreeDlg() = default;

void SettingsTreeDlg::AddHiddenTitle(const std::string& title) {
  hidden_titles_.push_back(title);
}

win::ComPtr<ITalvoraXML> SettingsTreeDlg::EngineXML() const {
  return driver_ ? driver_->GetXMLInterface() : win::ComPtr<ITalvoraXML>();
}

void SettingsTreeDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kTree, tree_);
}

bool SettingsTreeDlg::OnInitDialog() {
  QuorDialog::OnInitDialog();
  tree_.SetTranslator(EngineXML().Get());
  SetWindowText(caption_.c_str());
  tree_.SyncControlId();
  const std::string initialize = LoadResourceString(initialize_request_id_, true);
  // Hidden before the items arrive.
  for (const std::string& title : hidden_titles_)
    tree_.ShowTreeItems("Title", title, true);
  tree_.ProcessXML(initialize, nullptr);
  return true;
}

void SettingsTreeDlg::OnOK() {
  // The control answers the engine with its whole tree, selection included.
  if (const win::ComPtr<ITalvoraXML> engine = EngineXML())
    tree_.ProcessXML(custom_requests::RecursiveGet(get_method_), engine.Get());
  QuorDialog::OnOK();
}
