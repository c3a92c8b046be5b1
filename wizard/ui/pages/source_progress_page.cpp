/*
 * Starts the engine's server and shows whether a destination is connected while the page is
 * active. Notifications reach OnConnected, which posts kConnectedMessage; WindowProc hands it to
 * ShowConnection, which changes the texts, records connected_ and starts or ends the answering of
 * machine searches. CanCancel later uses connected_ to decide whether to ask first. OnSetActive
 * detaches the sheet from the connection before attaching the page, and OnKillActive, CanCancel
 * and the destructor detach the page again.
 */
#include "wizard/ui/pages/source_progress_page.h"

#include "platform/ui/app.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/app/grell_sheet.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/driver/requests/connection_requests.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

using page_texts::CurrentDriver;

constexpr win::UINT kWaitingDescription = 1077;
constexpr win::UINT kWaitingText = 1078;
constexpr win::UINT kStopWaitingHint = 1079;
constexpr win::UINT kTitle = 1080;
constexpr win::UINT kConnectedTo = 1093;
constexpr win::UINT kAskDisconnect = 1092;
constexpr win::UINT kDisconnectHint = 1119;
constexpr win::UINT kConnectedDescription = 1120;
constexpr win::UINT kWaitingRow = 1106;
constexpr win::UINT kConnectedRow = 1108;
constexpr win::UINT kAbortedRow = 1110;
constexpr win::UINT kServerFailed = 1139;

std::string AppDescription(win::UINT id) {
  return FormatString(id, LoadResourceString(page_texts::kAppName).c_str());
}

}  // namespace

SourceProgressPage::SourceProgressPage()
    : ReadyCheckPage(kTemplate, kPageBitmap, "SourceProgressPage"),
      hint_text_(true),
      connection_text_(true) {}

// Both sources of callbacks are ended here as well as in OnKillActive, since the page may be
// destroyed without having been deactivated.
SourceProgressPage::~SourceProgressPage() {
  KYVConnectionNotifier::Detach();
  KYVMachineBroadcaster::Stop();
}

void SourceProgressPage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kHintText, hint_text_);
  mfc::DDX_Control(exchange, kConnectionText, connection_text_);
}

bool SourceProgressPage::OnInitDialog() {
  GrellPage::OnInitDialog();
  using namespace page_texts;
  SetTitle(*this, kTitle);
  SetDescription(*this, AppDescription(kWaitingDescription));
  hint_text_.SetWindowText(LoadResourceString(kStopWaitingHint).c_str());
  connection_text_.SetWindowText(LoadResourceString(kWaitingText).c_str());
  for (GrellStatic* text : {&hint_text_, &connection_text_}) {
    text->SetWeight(kTextWeight);
    text->SetPointSize(kTextPoints);
  }
  return true;
}

bool SourceProgressPage::OnSetActive() {
  BusyScope busy(this);
  if (!GrellPage::OnSetActive())
    return false;
  // This page listens to the engine's connection itself.
  if (GrellSheet* sheet = GetSheet())
    sheet->KYVConnectionNotifier::Detach();
  page_texts::SetStatusText(MigrationStatusInfo::kTypeValue, page_texts::kNotApplicable);
  page_texts::MarkStatusRow(MigrationStatusInfo::kProgressLabel);
  // With Next and Back disabled, the Finish button in its Cancel mode is the way out of the page.
  page_texts::EnableButton(*this, kNextButton, false);
  page_texts::EnableButton(*this, kBackButton, false);
  SetFinishButtonMode(kCancel);
  const KYVEngineDriverPtr driver = CurrentDriver();
  if (!driver)
    return true;
  if (!StartServer()) {
    // Nothing will connect: the page stays with Cancel.
    page_texts::SetStatusText(MigrationStatusInfo::kProgressValue, kAbortedRow);
    return true;
  }
  // Searches are answered only once the server has started, so that a destination does not find a
  // machine it cannot connect to.
  AnswerSearches();
  if (driver->GetEngine())
    KYVConnectionNotifier::Attach(*driver->GetEngine(), false);
  return true;
}

// Needs a current driver: OnSetActive has tested for one, and the pointer is used here without
// another test.
bool SourceProgressPage::StartServer() {
  const KYVEngineDriverPtr driver = CurrentDriver();
  driver->WaitUntilIdle();
  auto* start = new StartServerRequest;
  // The package pointer owns the request; start is a typed view of the same object, kept for
  // SetPassword, and must not be deleted.
  const KYVEngineRequestPackagePtr request(start);
  const EncryptedString& password = GrellOptionsManager::GetInstance().GetPassword();
  // Without a valid password in the options the request goes out with none set.
  if (password.IsValid())
    start->SetPassword(password);
  // A server that did not start (its port in use, say) would leave the page waiting for ever.
  return page_texts::CheckAnswer(driver, request, driver->Send(request), kServerFailed);
}

// Called when the server has started and again after a connection is lost, because ShowConnection
// cancels the search while a destination is connected. With the option off nothing is answered.
void SourceProgressPage::AnswerSearches() {
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  if (options.GetBoolean("Enable Broadcasting"))
    WaitForMachines(options.GetInteger("UDP Port"), options.GetInteger("NetworkVersion"));
}

// The broadcaster serves here to answer other machines, so the ones it finds are ignored.
void SourceProgressPage::OnMachineFound(const KYVMachineWrapper&) {}

// The change is posted rather than shown directly, so that ShowConnection, which sends a request
// to the engine, does not run inside the engine's notification. The handle test covers a call made
// while the page has no window.
void SourceProgressPage::OnConnected(bool connected) {
  KYVConnectionNotifier::OnConnected(connected);
  if (m_hWnd)
    win::PostMessage(m_hWnd, kConnectedMessage, connected ? 1 : 0, 0);
}

void SourceProgressPage::ShowConnection(bool connected) {
  connected_ = connected;
  using page_texts::SetStatusText;
  if (!connected) {
    page_texts::SetDescription(*this, AppDescription(kWaitingDescription));
    hint_text_.SetText(LoadResourceString(kStopWaitingHint));
    connection_text_.SetText(LoadResourceString(kWaitingText));
    SetStatusText(MigrationStatusInfo::kProgressValue, kWaitingRow);
    AnswerSearches();
    return;
  }
  // The names come from the engine's answer to the request; without a driver, or when sending
  // fails, both stay empty and the text is shown without them.
  std::string name, address;
  if (const KYVEngineDriverPtr driver = CurrentDriver()) {
    auto* alive = new IsConnectionAliveRequest;
    const KYVEngineRequestPackagePtr request(alive);
    if (driver->Send(request)) {
      name = alive->GetMachineName();
      address = alive->GetMachineIP();
    }
  }
  connection_text_.SetText(FormatString(kConnectedTo, name.c_str(), address.c_str()));
  page_texts::SetDescription(*this, AppDescription(kConnectedDescription));
  hint_text_.SetText(LoadResourceString(kDisconnectHint));
  SetStatusText(MigrationStatusInfo::kProgressValue, kConnectedRow);
  // A connected source stops answering searches until ShowConnection(false) starts that again.
  CancelSearch();
}

// While waiting, the page cancels without a question. Once connected it asks, with No as the
// default button, and an answer other than Yes leaves the connection and its notifications
// untouched.
bool SourceProgressPage::CanCancel() {
  if (connected_ &&
      QuorMessageBox(kAskDisconnect, win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2)
              .GetAnswer() != win::IDYES)
    return false;
  // Detached before the command runs, so that a disconnection it causes is not reported back as a
  // lost connection, which would set the page waiting and answering searches again.
  KYVConnectionNotifier::Detach();
  BusyScope busy(this);
  if (const KYVEngineDriverPtr driver = CurrentDriver())
    CancelCommand(driver).Execute(false);
  return true;
}

// Posting lets this handler return before the main window starts to close.
void SourceProgressPage::OnCancelButton() {
  if (mfc::CWnd* main = mfc::AfxGetMainWnd())
    main->PostMessage(win::WM_CLOSE);
}

bool SourceProgressPage::OnKillActive() {
  KYVMachineBroadcaster::Stop();
  KYVConnectionNotifier::Detach();
  return GrellPage::OnKillActive();
}

win::LRESULT SourceProgressPage::WindowProc(win::UINT message,
                                            win::WPARAM wparam,
                                            win::LPARAM lparam) {
  if (message == kConnectedMessage) {
    ShowConnection(wparam != 0);
    return 0;
  }
  return GrellPage::WindowProc(message, wparam, lparam);
}
