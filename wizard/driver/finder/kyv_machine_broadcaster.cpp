/*
 * Runs one machine search at a time on a finder object. Prepare tears down the previous search,
 * creates a finder, advises a sink and sets the port and network version; FindMachines or
 * WaitForMachines then starts the operation. An event carries only an index, which the handlers
 * exchange for a machine through the same finder before they call OnMachineFound or
 * OnInstallNeeded. Stop takes everything down again, and the destructor relies on it.
 */
#include "wizard/driver/finder/kyv_machine_broadcaster.h"

#include "deploy/locator/locator_interfaces.h"
#include "platform/com/event_sink.h"
#include "platform/com/variant.h"

namespace {

constexpr win::DISPID kFoundKYVMachine = 1;
constexpr win::DISPID kInstallNeeded = 2;

// A missing argument, or one that is not VT_I4, gives -1 in place of an index.
int IndexArgument(const win::DISPPARAMS* params) {
  if (!params || params->cArgs < 1)
    return -1;
  const win::VARIANT& argument = params->rgvarg[0];
  return argument.vt == win::VT_I4 ? static_cast<int>(argument.lVal) : -1;
}

}  // namespace

KYVMachineBroadcaster::KYVMachineBroadcaster() = default;

KYVMachineBroadcaster::~KYVMachineBroadcaster() {
  Stop();
}

void KYVMachineBroadcaster::FoundKYVMachine(int index) {
  if (!finder_)
    return;
  const KYVMachineWrapper machine = finder_->GetMachine(index);
  if (machine.IsValid())
    OnMachineFound(machine);
}

void KYVMachineBroadcaster::InstallNeeded(int index) {
  if (!finder_)
    return;
  const KYVMachineWrapper machine = finder_->GetMachine(index);
  if (machine.IsValid())
    OnInstallNeeded(machine);
}

void KYVMachineBroadcaster::OnInstallNeeded(const KYVMachineWrapper&) {}

bool KYVMachineBroadcaster::Prepare(win::LONG port, win::LONG network_version) {
  Stop();
  finder_ = std::make_unique<FindKYVMachinesWrapper>();
  if (!finder_->IsValid())
    return false;
  sink_ = win::EventSink::Create(_IFindKYVMachinesEvents::kIid,
                                 [this](win::DISPID id, win::DISPPARAMS* params) {
                                   const int index = IndexArgument(params);
                                   if (id == kFoundKYVMachine)
                                     FoundKYVMachine(index);
                                   else if (id == kInstallNeeded)
                                     InstallNeeded(index);
                                 });
  // The sink is connected before the caller starts the search, so that early answers are not
  // missed.
  const win::ComPtr<win::IUnknown> finder = finder_->GetUnknown();
  if (win::SUCCEEDED(
          win::AdviseSink(finder.Get(), sink_.Get(), _IFindKYVMachinesEvents::kIid, &cookie_)))
    advised_ = finder;
  finder_->SetPort(port);
  finder_->SetNetworkVersion(network_version);
  return true;
}

bool KYVMachineBroadcaster::FindMachines(win::LONG port,
                                         win::LONG network_version,
                                         int broadcast_delay_ms) {
  // S_OK alone counts as started: another success code passes the wrapper without an exception and
  // gives false here.
  return Prepare(port, network_version) && finder_->FindMachines(broadcast_delay_ms) == win::S_OK;
}

bool KYVMachineBroadcaster::WaitForMachines(win::LONG port, win::LONG network_version) {
  return Prepare(port, network_version) && finder_->WaitForMachines() == win::S_OK;
}

void KYVMachineBroadcaster::CancelSearch() {
  if (finder_ && finder_->IsValid() && sink_ && advised_)
    finder_->Cancel();
}

void KYVMachineBroadcaster::Stop() {
  // The search is cancelled while the finder and sink still exist. Once they are gone CancelSearch
  // does nothing, so Stop can be repeated.
  CancelSearch();
  if (advised_)
    win::UnadviseSink(advised_.Get(), _IFindKYVMachinesEvents::kIid, cookie_);
  advised_ = nullptr;
  cookie_ = 0;
  sink_ = nullptr;
  finder_.reset();
}
