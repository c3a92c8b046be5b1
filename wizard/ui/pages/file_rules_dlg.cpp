/*
 * Edits the engine's file rules through a list control that translates its requests with the
 * engine's XML interface. Edits are made in the list first and reach the engine when
 * HandRulesToEngine has the list process a filters request with the engine as its target.
 * Highlight events from the control arrive through an event sink and set the name that Remove
 * works on. Each change of the typed pattern or the highlight goes through UpdateButtons, which
 * decides what can be clicked. The sink must be released while the control still exists, so OnOK,
 * WM_DESTROY and the destructor all call StopEvents.
 */
#include "wizard/ui/pages/file_rules_dlg.h"

#include <utility>

#include "controls/module/talvora_controls_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/ui/control_site.h"
#include "shared/request/talvora_xml_interface.h"
#include "shared/ui/resource_helpers.h"
#include "shared/ui/window_helpers.h"
#include "wizard/ui/pages/custom_migration_requests.h"

namespace {

constexpr win::UINT kRulesInitialize = 3533;

}  // namespace

FileRulesDlg::FileRulesDlg(KYVEngineDriverPtr driver, mfc::CWnd* parent)
    : QuorDialog(kTemplate, parent), driver_(std::move(driver)) {}

FileRulesDlg::~FileRulesDlg() {
  StopEvents();
}

win::ComPtr<ITalvoraXML> FileRulesDlg::EngineXML() const {
  // Without a driver this is null, so the list gets no translator and HandRulesToEngine does
  // nothing.
  return driver_ ? driver_->GetXMLInterface() : win::ComPtr<ITalvoraXML>();
}

void FileRulesDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kRemoveButton, remove_button_);
  mfc::DDX_Control(exchange, kAddButton, add_button_);
  mfc::DDX_Control(exchange, kRulesList, rules_list_);
  mfc::DDX_Text(exchange, kFileTypeEdit, file_type_);
}

bool FileRulesDlg::OnInitDialog() {
  QuorDialog::OnInitDialog();
  // The list's HilitedEvent, on whichever thread the control fires it, is handled here.
  events_ = win::EventSink::Create(DIID__ITalvoraControlEvents, [this](win::DISPID id,
                                                                       win::DISPPARAMS* params) {
    if (id != kHilitedEventDispid || !params || params->cArgs < 3)
      return;
    // COM passes event arguments in reverse order: rgvarg[0] is the event's last argument, the
    // flag, and rgvarg[1] the one before it, the name.
    const win::VARIANT& flag = params->rgvarg[0];
    const win::VARIANT& name = params->rgvarg[1];
    OnHilited(name.vt == win::VT_BSTR ? win::BstrToAnsi(name.bstrVal).value_or("") : std::string(),
              flag.vt == win::VT_I4 && flag.lVal != 0);
  });
  // A failed advise drops the sink, so StopEvents has no connection to undo.
  if (win::FAILED(ui::AdvisePlacedControl(m_hWnd, kRulesList, events_.Get(),
                                          DIID__ITalvoraControlEvents, &cookie_)))
    events_ = nullptr;
  // The translator is set before the first ProcessXML, which is what fills the list.
  rules_list_.SetTranslator(EngineXML().Get());
  rules_list_.SyncControlId();
  rules_list_.ProcessXML(LoadResourceString(kRulesInitialize, true), nullptr);
  CenterWindow();
  UpdateButtons();
  return true;
}

void FileRulesDlg::StopEvents() {
  // Also makes repeated calls harmless: OnOK disconnects first, then WM_DESTROY and the destructor
  // find no sink.
  if (!events_)
    return;
  if (m_hWnd)
    if (win::IUnknown* control = rules_list_.GetControlUnknown())
      win::UnadviseSink(control, DIID__ITalvoraControlEvents, cookie_);
  events_ = nullptr;
}

void FileRulesDlg::OnHilited(const std::string& item_name, bool hilited) {
  // Losing the highlight clears the name, which disables Remove.
  selected_name_ = hilited ? item_name : std::string();
  UpdateButtons();
}

void FileRulesDlg::UpdateButtons() {
  FocusKeeper focus;
  // Reads the edit into file_type_ first, so the test below sees what is typed now.
  UpdateData(true);
  add_button_.EnableWindow(!file_type_.empty());
  remove_button_.EnableWindow(!selected_name_.empty());
}

void FileRulesDlg::HandRulesToEngine() {
  if (const win::ComPtr<ITalvoraXML> engine = EngineXML())
    rules_list_.ProcessXML(custom_requests::GetFilters(), engine.Get());
}

void FileRulesDlg::OnAdd() {
  UpdateData(true);
  if (file_type_.empty())
    return;
  rules_list_.ProcessXML(custom_requests::AddRule(file_type_), nullptr);
  HandRulesToEngine();
  rules_list_.ClearList(std::string());
  file_type_.clear();
  // The cleared pattern must be written to the edit before UpdateButtons, which reads the edit
  // back and would otherwise restore the old text.
  UpdateData(false);
  UpdateButtons();
}

void FileRulesDlg::OnRemove() {
  if (selected_name_.empty())
    return;
  // Changes the list only; the engine learns of it at the next Add or at OK.
  rules_list_.ClearList(selected_name_);
  selected_name_.clear();
  UpdateButtons();
}

void FileRulesDlg::OnOK() {
  HandRulesToEngine();
  StopEvents();
  QuorDialog::OnOK();
}

bool FileRulesDlg::OnCommand(win::WPARAM wparam, win::LPARAM lparam) {
  const int id = win::LOWORD(wparam);
  const int code = win::HIWORD(wparam);
  if (id == kFileTypeEdit && code == win::EN_CHANGE) {
    UpdateButtons();
    return true;
  }
  if (id == kAddButton && code == win::BN_CLICKED) {
    OnAdd();
    return true;
  }
  if (id == kRemoveButton && code == win::BN_CLICKED) {
    OnRemove();
    return true;
  }
  return QuorDialog::OnCommand(wparam, lparam);
}

win::LRESULT FileRulesDlg::WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_DESTROY)
    StopEvents();
  return QuorDialog::WindowProc(message, wparam, lparam);
}
