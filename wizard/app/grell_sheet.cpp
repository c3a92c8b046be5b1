/*
 * Builds the wizard's sheet from its pages, walks between them and starts the wizard afresh after
 * a reset or a lost connection. Both directions of the walk share one loop, which asks the pages
 * in turn whether they are ready. The status display is made on demand and rebuilt by a reset from
 * the configuration in the bag. A lost connection travels from the engine's event thread through a
 * posted message to a box on the UI thread, and from there as a posted command to the reset. A
 * registered UI command attaches the listener to the engine that is current when it is executed.
 */
#include "wizard/app/grell_sheet.h"

#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "platform/win/file_name.h"
#include "shared/ui/quor_dialog.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/app/ready_check_page.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_ui_command.h"
#include "wizard/core/grell_ui_command_manager.h"
#include "wizard/ui/migration_status_info.h"
#include "wizard/ui/pages/custom_migration_page.h"
#include "wizard/ui/pages/file_name_page.h"
#include "wizard/ui/pages/migration_events_page.h"
#include "wizard/ui/pages/migration_method_page.h"
#include "wizard/ui/pages/migration_type_page.h"
#include "wizard/ui/pages/progress_page.h"
#include "wizard/ui/pages/protect_source_page.h"
#include "wizard/ui/pages/select_source_page.h"
#include "wizard/ui/pages/source_progress_page.h"
#include "wizard/ui/pages/welcome_page.h"

namespace {

constexpr win::UINT kDisconnectedFromDestination = 1090;
constexpr win::UINT kDisconnectedFromSource = 1091;
constexpr win::UINT kTypical = 8003;
constexpr win::UINT kWaiting = 1106;
constexpr win::UINT kRealTime = 8001;
constexpr win::UINT kNotApplicable = 1105;
constexpr win::UINT kDeferred = 8002;
constexpr int kMethodRow = 2;
constexpr int kTypeRow = 4;
constexpr int kProgressRow = 6;
constexpr char kNotifyDisconnect[] = "NotifyDisconnect";

// Lets code that knows just the command manager start the listening by name. It holds the sheet by
// plain pointer, so the sheet has to unregister it before it goes.
class DisconnectNotifyUICommand : public GrellUICommand {
 public:
  explicit DisconnectNotifyUICommand(GrellSheet* sheet)
      : GrellUICommand(kNotifyDisconnect, nullptr), sheet_(sheet) {}

  bool Execute() override {
    sheet_->ListenToEngine();
    return true;
  }

 private:
  GrellSheet* sheet_;
};

}  // namespace

// Asks the application's bag for one value after the other and stops at the first match. With no
// application object the answer is false, so pages that rest on this test are not ready.
bool ConfigurationIsOneOf(std::initializer_list<const char*> values) {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return false;
  for (const char* value : values)
    if (app->GetPropertyBag().Contains(ValueProperty("Configuration", value, true, true)))
      return true;
  return false;
}

GrellSheet::GrellSheet(ValuePropertyManager* bag, mfc::CWnd* parent)
    : CPropertySheet("", parent, 0), bag_(bag) {
  SetWizardMode();
  // This order is the order of the walk: the sheet numbers pages as they are added, and Activate
  // uses that number as an index into pages_.
  pages_.push_back(std::make_unique<WelcomePage>());
  pages_.push_back(std::make_unique<MigrationMethodPage>());
  pages_.push_back(std::make_unique<FileNamePage>());
  pages_.push_back(std::make_unique<ProtectSourcePage>());
  pages_.push_back(std::make_unique<SelectSourcePage>());
  pages_.push_back(std::make_unique<MigrationTypePage>());
  pages_.push_back(std::make_unique<CustomMigrationPage>());
  pages_.push_back(std::make_unique<ProgressPage>());
  pages_.push_back(std::make_unique<MigrationEventsPage>());
  pages_.push_back(std::make_unique<SourceProgressPage>());
  for (const std::unique_ptr<GrellPage>& page : pages_)
    AddPage(page.get());
  if (GrellUICommandManager* commands = AppUICommands())
    commands->Register(GrellUICommandManager::CommandPtr(new DisconnectNotifyUICommand(this)));
}

GrellSheet::~GrellSheet() {
  // The command goes first because it points to this sheet, then the listener, before the window
  // it posts to. The window is destroyed while the display and the pages still exist.
  if (GrellUICommandManager* commands = AppUICommands())
    commands->Unregister(kNotifyDisconnect);
  KYVConnectionNotifier::Detach();
  if (m_hWnd)
    DestroyWindow();
  status_info_.reset();
  pages_.clear();
}

MigrationStatusInfo* GrellSheet::GetStatusInfo() {
  if (!status_info_)
    CreateStatusInfo();
  return status_info_.get();
}

void GrellSheet::CreateStatusInfo() {
  if (status_info_)
    status_info_->DestroyControls();
  status_info_ = std::make_unique<MigrationStatusInfo>();
  status_info_->Create(this);
  const std::string configuration =
      bag_properties::GetText(bag_, bag_properties::kDefaultConfiguration);
  // Defaults come first and are then overridden: "Server" ends with real time and not applicable,
  // "Client" with real time and typical, other text with deferred and typical.
  status_info_->SetText(kTypeRow, kTypical);
  status_info_->SetText(kProgressRow, kWaiting);
  const bool server = win::NamesEqual(configuration, "Server");
  if (server || win::NamesEqual(configuration, "Client")) {
    status_info_->SetText(kMethodRow, kRealTime);
    if (server)
      status_info_->SetText(kTypeRow, kNotApplicable);
  } else {
    status_info_->SetText(kMethodRow, kDeferred);
  }
}

bool GrellSheet::Activate(GrellPage* page, int step) {
  int index = GetPageIndex(page);
  if (index < 0)
    return false;
  // The walk starts beside the given page, which is not tested itself. From index 2 with step 1 it
  // tests 3, then 4; from index 0 with step -1 the loop does not run and SetActivePage gets -1,
  // which names no page.
  for (index += step; index >= 0 && index < GetPageCount(); index += step)
    if (pages_[static_cast<std::size_t>(index)]->IsReady())
      break;
  return SetActivePage(index);
}

bool GrellSheet::ActivateNextPage(GrellPage* page) {
  return Activate(page, 1);
}

bool GrellSheet::ActivatePreviousPage(GrellPage* page) {
  return Activate(page, -1);
}

void GrellSheet::SetBusy(bool busy) {
  if (busy)
    QuorDialog::BeginModalLoop();
  else
    QuorDialog::EndModalLoop();
}

void GrellSheet::ListenToEngine() {
  // Detaching first drops the engine of an earlier driver. Without a driver or an engine the sheet
  // stays detached.
  KYVConnectionNotifier::Detach();
  CGrellApp* app = CGrellApp::GetApp();
  const KYVEngineDriverPtr driver = app ? app->GetEngineDriver() : KYVEngineDriverPtr();
  if (driver && driver->GetEngine())
    KYVConnectionNotifier::Attach(*driver->GetEngine(), true);
}

void GrellSheet::OnReset() {
  // The busy state spans the whole reset, so the user cannot act on a wizard that is half renewed.
  // The display is rebuilt after the migration is reset, so its rows follow the configuration as
  // it then stands.
  SetBusy(true);
  if (CGrellApp* app = CGrellApp::GetApp())
    app->ResetMigration();
  CreateStatusInfo();
  if (GrellUICommandManager* commands = AppUICommands())
    commands->Execute("WelcomePage");
  SetBusy(false);
}

void GrellSheet::OnConnected(bool connected) {
  KYVConnectionNotifier::OnConnected(connected);
  // The box and the reset wait for the UI thread, so the engine's event thread goes on.
  if (!connected && m_hWnd)
    win::PostMessage(m_hWnd, kDisconnectedMessage, 0, 0);
}

void GrellSheet::OnDisconnected() {
  CGrellApp* app = CGrellApp::GetApp();
  const KYVEngineDriverPtr driver = app ? app->GetEngineDriver() : KYVEngineDriverPtr();
  // The box names the other machine: a destination driver has lost the source. In the other cases,
  // no driver included, it names the destination.
  const bool destination = driver && driver->IsDestinationDriver();
  mfc::AfxMessageBox(destination ? kDisconnectedFromSource : kDisconnectedFromDestination,
                     win::MB_ICONINFORMATION);
  // Posted, so the reset runs from the message loop after this handler has returned, by the same
  // path as the menu command.
  PostMessage(win::WM_COMMAND, kResetCommand);
}
