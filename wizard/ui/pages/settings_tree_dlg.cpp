/*
 * Fills a tree control from the engine and hands the edited tree back, both as XML passed through
 * ProcessXML. OnInitDialog makes the engine the translator, hides the unwanted titles, sends the
 * Initialize request and then has LoadPartlySelected walk down the partly selected branches.
 * Without a driver the translator is null, and both that walk and the hand-over in OnOK are
 * skipped.
 */
#include "wizard/ui/pages/settings_tree_dlg.h"

#include <utility>

#include "shared/request/talvora_xml_interface.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/ui/pages/custom_migration_requests.h"
#include "wizard/ui/pages/partly_selected_items.h"

namespace {

// Deeper than any settings tree or folder path.
constexpr int kMostDepth = 64;

}  // namespace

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
  LoadPartlySelected(std::string(), 0);
  return true;
}

// With A partly selected at the top and B partly selected inside it, the calls ask for the
// children of the empty path, A and A\B at depths 0, 1 and 2. A failed request ends its own branch
// and leaves the siblings to continue; the depth limit ends the recursion whatever the engine
// answers.
void SettingsTreeDlg::LoadPartlySelected(const std::string& parent_path, int depth) {
  if (!driver_ || !driver_->GetEngine() || depth >= kMostDepth)
    return;
  std::string reply;
  if (!driver_->GetEngine()->ProcessXML(
          custom_requests::SelectedChildrenGet(get_method_, parent_path), &reply))
    return;
  // The top level is the tree's own fill; below it, the answer is the tree's Set.
  if (depth > 0)
    tree_.ProcessXML(reply, nullptr);
  for (const std::string& name : PartlySelectedItems(reply))
    LoadPartlySelected(parent_path.empty() ? name : parent_path + "\\" + name, depth + 1);
}

// The second argument of ProcessXML names the receiver of the tree's answer: null while filling,
// the engine here. The base comes last, because the control must still be there to be asked.
void SettingsTreeDlg::OnOK() {
  // The control answers the engine with its whole tree, selection included.
  if (const win::ComPtr<ITalvoraXML> engine = EngineXML())
    tree_.ProcessXML(custom_requests::RecursiveGet(get_method_), engine.Get());
  QuorDialog::OnOK();
}
