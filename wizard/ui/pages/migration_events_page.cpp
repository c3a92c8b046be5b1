#include "wizard/ui/pages/migration_events_page.h"

#include <string>

#include "platform/ui/app.h"
#include "platform/ui/user.h"
#include "shared/request/talvora_xml_interface.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/grell_app.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kPromptText = 3759;
constexpr win::UINT kTitle = 1036;
constexpr win::UINT kDescription = 1034;
constexpr win::UINT kPrompt = 1035;
constexpr win::UINT kEventsInitialize = 3532;
constexpr int kSummaryRow = 7;

// The description says the migration is complete; after a cancel only its sentence about the
// information below stays, as the migration did not complete.
std::string SummaryDescription(bool cancelled) {
  const std::string text = LoadResourceString(kDescription);
  const std::size_t sentence_end = text.find(". ");
  if (!cancelled || sentence_end == std::string::npos)
    return text;
  return text.substr(sentence_end + 2);
}

}  // namespace

MigrationEventsPage::MigrationEventsPage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "MigrationEventsPage") {}

MigrationEventsPage::~MigrationEventsPage() = default;

void MigrationEventsPage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kPromptText, prompt_text_);
  mfc::DDX_Control(exchange, kEventsList, events_list_);
}

bool MigrationEventsPage::OnInitDialog() {
  GrellPage::OnInitDialog();
  page_texts::SetTitle(*this, kTitle);
  prompt_text_.SetWindowText(LoadResourceString(kPrompt).c_str());
  prompt_text_.SetWeight(page_texts::kTextWeight);
  prompt_text_.SetPointSize(page_texts::kTextPoints);
  return true;
}

bool MigrationEventsPage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  win::ComPtr<ITalvoraXML> engine;
  bool cancelled = false;
  if (CGrellApp* app = CGrellApp::GetApp())
    if (const KYVEngineDriverPtr driver = app->GetEngineDriver()) {
      engine = driver->GetXMLInterface();
      const StatusPtr status = driver->GetStatus();
      cancelled = status && status->IsCancelled();
    }
  page_texts::SetDescription(*this, SummaryDescription(cancelled));
  events_list_.SetTranslator(engine.Get());
  events_list_.SyncControlId();
  // The list asks the engine for its events itself.
  events_list_.ProcessXML(LoadResourceString(kEventsInitialize, true), nullptr);
  page_texts::EnableButton(*this, kNextButton, false);
  page_texts::EnableButton(*this, kBackButton, false);
  page_texts::EnableButton(*this, kFinishButton, true);
  SetFinishButtonMode(kDone);
  page_texts::MarkStatusRow(kSummaryRow);
  // A migration that ended while the user worked elsewhere is noticed.
  if (mfc::CWnd* main = mfc::AfxGetMainWnd())
    win::SetForegroundWindow(main->m_hWnd);
  return true;
}

bool MigrationEventsPage::OnKillActive() {
  // The list lets go of the engine before the driver can be replaced.
  events_list_.SetTranslator(nullptr);
  return GrellPage::OnKillActive();
}
