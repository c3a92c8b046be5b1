/*
 * Fills a list of machines from a search that reports on another thread, and turns the user's
 * choice into a connection. Found machines are queued in reports_ under reports_lock_, a posted
 * message wakes the page's thread, and AddReported moves them into the list control. OnSetActive
 * starts the search; Next, Finish, deactivation and destruction stop it. Next and Finish share
 * CommitSelection, which fills the property bag and runs the task queue, and the page is left
 * through them only when that succeeds.
 */
#include "wizard/ui/pages/select_source_page.h"

#include <utility>

#include "platform/com/com_error.h"
#include "platform/ui/common_controls.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "shared/values/value_property_manager.h"
#include "wizard/core/bag_properties.h"
#include "wizard/core/grell_app.h"
#include "wizard/core/grell_migration_setup.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/finder/machine_finder_clients.h"
#include "wizard/ui/pages/page_texts.h"

namespace {

constexpr int kHintText = 3778;
constexpr win::UINT kTitle = 1076;
constexpr win::UINT kDescription = 1071;
constexpr win::UINT kHint = 1075;

// A task in either queue counts as a prepared connection, which keeps OnSetActive from replacing
// the driver and CommitSelection from queuing the setup again.
bool NoTasksQueued(CGrellApp& app) {
  GrellTaskRunner& runner = app.GetTaskRunner();
  return runner.GetForegroundTasks().empty() && runner.GetBackgroundTasks().empty();
}

}  // namespace

SelectSourcePage::SelectSourcePage() : ReadyCheckPage(kTemplate, kPageBitmap, "SelectSourcePage") {}

// Members are destroyed before base classes, so the search must end here, while reports_ and its
// lock still exist for a late report.
SelectSourcePage::~SelectSourcePage() {
  StopSearch();
}

void SelectSourcePage::DoDataExchange(mfc::CDataExchange* exchange) {
  GrellPage::DoDataExchange(exchange);
  mfc::DDX_Control(exchange, kHintText, hint_text_);
  mfc::DDX_Control(exchange, kMachineList, machine_list_);
}

bool SelectSourcePage::OnInitDialog() {
  GrellPage::OnInitDialog();
  hint_text_.SetWeight(page_texts::kTextWeight);
  hint_text_.SetPointSize(page_texts::kTextPoints);
  page_texts::SetTitle(*this, kTitle);
  page_texts::SetDescription(*this, LoadResourceString(kDescription));
  hint_text_.SetWindowText(LoadResourceString(kHint).c_str());
  machine_list_.InitializeColumns();
  return true;
}

bool SelectSourcePage::OnSetActive() {
  if (!GrellPage::OnSetActive())
    return false;
  UpdateButtons();
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return true;
  // A fresh default driver, unless a connection is already prepared.
  if (NoTasksQueued(*app))
    app->AttachEngineDriver(KYVEngineDriverPtr());
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  try {
    FindMachines(options.GetInteger("UDP Port"), options.GetInteger("NetworkVersion"),
                 kBroadcastDelayMs);
  } catch (const win::_com_error& error) {
    // The page stays usable for Back; the user learns why no machine shows.
    QuorMessageBox(error.ErrorMessage(), win::MB_ICONWARNING);
  }
  return true;
}

bool SelectSourcePage::OnKillActive() {
  StopSearch();
  machine_list_.DeleteAllItems();
  return GrellPage::OnKillActive();
}

// After a failed commit the page stays with the machines already listed; the search starts again
// at the next OnSetActive.
void SelectSourcePage::GoNext() {
  StopSearch();
  if (CommitSelection())
    GrellPage::GoNext();
}

bool SelectSourcePage::OnFinishButton() {
  StopSearch();
  return CommitSelection() && GrellPage::OnFinishButton();
}

void SelectSourcePage::OnMachineFound(const KYVMachineWrapper& machine) {
  Report(machine, false);
}

void SelectSourcePage::OnInstallNeeded(const KYVMachineWrapper& machine) {
  Report(machine, true);
}

void SelectSourcePage::Report(const KYVMachineWrapper& machine, bool install_needed) {
  // The method Report hides the struct of the same name, so the type has to be written with the
  // struct keyword.
  struct Report report {
    {machine.GetMachineName(), machine.GetAddress(), machine.GetOSInfo().GetPlatformName()},
        install_needed
  };
  {
    std::lock_guard guard(reports_lock_);
    reports_.push_back(std::move(report));
  }
  // Posted, never sent: the page's thread may be waiting for this thread to stop.
  PostMessage(kMachinesReported);
}

void SelectSourcePage::AddReported() {
  std::vector<struct Report> reports;
  {
    // Swapping empties the queue in one step, and the slower filling of the list runs without the
    // lock, so the finder's thread is not held up. If three machines are queued before the first
    // message is handled, that message adds all three and the other two find nothing.
    std::lock_guard guard(reports_lock_);
    reports.swap(reports_);
  }
  for (const struct Report& report : reports)
    machine_list_.AddMachine(report.texts[0], report.texts[1], report.texts[2], false,
                             report.install_needed);
}

// Stop must run before the lock is taken: it may wait for a thread that is itself waiting for the
// lock in Report. A kMachinesReported message still pending afterwards finds an empty queue and
// adds nothing.
void SelectSourcePage::StopSearch() {
  Stop();
  std::lock_guard guard(reports_lock_);
  reports_.clear();
}

bool SelectSourcePage::CommitSelection() {
  CGrellApp* app = CGrellApp::GetApp();
  if (!app)
    return false;
  BusyScope busy(this);
  const std::string address = machine_list_.GetSelectedAddress();
  if (NoTasksQueued(*app))
    GrellMigrationSetup(app->GetPropertyBag(), app->GetTaskRunner()).SetUpRealTimeDestination();
  // The address and the install flag go into the bag before the run, also when the tasks were
  // queued earlier, so that the bag holds the machine selected now.
  ValuePropertyManager& bag = app->GetPropertyBag();
  bag_properties::SetText(bag, bag_properties::kIpAddress, address);
  bag_properties::SetBoolean(bag, bag_properties::kDynamicInstall,
                             machine_list_.GetSelectedInstallNeeded());
  return app->GetTaskRunner().RunTasks(app->GetState(), false, false);
}

void SelectSourcePage::UpdateButtons() {
  // The window handle is tested first because the list can be asked for its selection only once
  // the page has a window.
  const bool chosen = m_hWnd && !machine_list_.GetSelectedAddress().empty();
  page_texts::EnableButton(*this, kNextButton, chosen);
  page_texts::EnableButton(*this, kFinishButton, chosen);
}

bool SelectSourcePage::OnNotify(win::WPARAM wparam, win::LPARAM lparam, win::LRESULT* result) {
  // The base handles the notification first and its answer is returned unchanged; the page merely
  // watches. LVN_ITEMCHANGED arrives for deselection too, so the buttons are also disabled again.
  const bool handled = GrellPage::OnNotify(wparam, lparam, result);
  const auto* header = reinterpret_cast<const win::NMHDR*>(lparam);
  if (header && header->idFrom == kMachineList && header->code == win::LVN_ITEMCHANGED)
    UpdateButtons();
  return handled;
}

win::LRESULT SelectSourcePage::WindowProc(win::UINT message,
                                          win::WPARAM wparam,
                                          win::LPARAM lparam) {
  if (message == kMachinesReported) {
    AddReported();
    return 0;
  }
  return GrellPage::WindowProc(message, wparam, lparam);
}
