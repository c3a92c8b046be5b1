/*
 * Runs network operations in the background and carries their results to the caller's command.
 * StartOperation registers an Operation under its own event, passes that event to the network and
 * starts a worker. The network stores machines under the handle it returned and signals the event;
 * the worker then takes the machine and notifies the caller. Tables are keyed by two different
 * handles, the operation's event and the network's handle, and NetworkHandleOf translates between
 * them. The lock guards the tables and is released before a thread is joined, because workers need
 * it to finish.
 */
#include "engine/network/network_manager.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/network/ip_network.h"
#include "engine/network/joinable_thread.h"
#include "engine/network/local_network.h"
#include "engine/network/network.h"
#include "engine/network/network_globals.h"
#include "engine/network/network_log.h"
#include "engine/network/owned_event.h"
#include "platform/win/error.h"
#include "platform/win/waitable.h"
#include "shared/process/status.h"

namespace {

constexpr win::UINT kConnectingText = 9501;

struct ManagerGlobals {
  std::mutex mutex;
  int users = 0;
  std::unique_ptr<NetworkManager> manager;
};

ManagerGlobals& Globals() {
  // Allocated once and not deleted, so it stays usable while other static objects are being
  // destroyed.
  static auto* globals = new ManagerGlobals;
  return *globals;
}

unsigned HandleValue(win::HANDLE handle) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle));
}

// The start line of each operation kind: with the operation number when the log is detailed.
struct StartTexts {
  const char* detailed;
  const char* brief;
};

// Indexed by Slot, so the rows must follow the order of that enum. The two "Connecting" rows serve
// the background and the blocking connect.
constexpr StartTexts kStartTexts[] = {
    {"Finding first connectable machine - operation number %i",
     "Finding first connectable machine"},
    {"Finding connectable machines - operation number %i", "Finding connectable machines"},
    {"Waiting for connectable machines - operation number %i", "Waiting for connectable machines"},
    {"Connecting - operation number %i", "Connecting"},
    {"Waiting for connection - operation number %i", "Waiting for connection"},
    {"Connecting - operation number %i", "Connecting"},
};

void LogDetailedOrBrief(const char* detailed, const char* brief, std::int32_t number) {
  if (!IsNetworkLogActive())
    return;
  if (GetNetworkLogLevel() > 1)
    NetworkLog(2, detailed, number);
  else
    NetworkLog(0, "%s", brief);
}

// Kinds 1 and 5 hand the machine on; the other kinds only signal, so the machine goes.
void NotifyWithMachine(NetworkCommand& command, const MachinePtr& machine) {
  const auto kind = command.GetKind();
  if (kind == NetworkCommand::kPostMessage || kind == NetworkCommand::kCallBack)
    command.Notify(PassMachine(machine));
  else
    command.Notify(static_cast<win::LONG_PTR>(0));
}

}  // namespace

// One running operation. The network signals event when a result is stored, and cancel tells the
// worker to stop. The worker and network_handle are filled in only at the end of StartOperation,
// so until then they are null.
struct NetworkManager::Operation {
  explicit Operation(const NetworkCommand& caller_command) : command(caller_command) {}

  OwnedEvent event;
  OwnedEvent cancel;
  NetworkCommand command;
  win::HANDLE network_handle = nullptr;
  std::shared_ptr<JoinableThread> worker;
};

// Adds a reference that travels inside the integer argument and keeps the machine alive until the
// receiver runs. The receiver must call TakeNotifiedMachine exactly once to balance it. A null
// machine becomes 0.
win::LONG_PTR PassMachine(const MachinePtr& machine) {
  if (!machine)
    return 0;
  machine->AddReference();
  return reinterpret_cast<win::LONG_PTR>(machine.get());
}

MachinePtr TakeNotifiedMachine(win::LONG_PTR argument) {
  auto* machine = reinterpret_cast<Machine*>(argument);
  // The smart pointer takes its own reference before the travelling one is dropped, so the count
  // cannot reach zero in between.
  MachinePtr taken(machine);
  if (machine)
    machine->RemoveReference();
  return taken;
}

bool InitializeNetworkManager() {
  ManagerGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  // Users are counted: the first call creates the manager and later calls only add to the count,
  // so each call needs its own ReleaseNetworkManager.
  if (globals.users++ == 0)
    globals.manager = std::make_unique<NetworkManager>();
  return true;
}

void ReleaseNetworkManager() {
  // Declared outside the locked block so that the manager is destroyed after the global lock is
  // released, at the end of the function. By then GetNetworkManager already returns null and the
  // local operations have ended.
  std::unique_ptr<NetworkManager> released;
  ManagerGlobals& globals = Globals();
  {
    std::lock_guard lock(globals.mutex);
    if (globals.users == 0)
      return;
    if (--globals.users == 0)
      released = std::move(globals.manager);
  }
  // The local network's operations report to the manager; none outlives its last user.
  if (released)
    LocalNetwork::EndAllOperations();
}

NetworkManager* GetNetworkManager() {
  ManagerGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  // The pointer carries no count of its own; it stays valid only while the caller holds a use from
  // InitializeNetworkManager.
  return globals.manager.get();
}

NetworkManager::NetworkManager() : network_(IpNetwork::Acquire()), owns_ip_network_(true) {}

// A network passed in is borrowed: the destructor releases only the IP network that the default
// constructor acquired.
NetworkManager::NetworkManager(Network* network) : network_(network), owns_ip_network_(false) {}

NetworkManager::~NetworkManager() {
  // An operation nobody cancelled would keep its worker waiting for ever.
  {
    AutoExclusiveAccess guard(lock_);
    for (auto& [event, operation] : operations_)
      operation->cancel.Set();
  }
  // Joined without the lock, since a worker that wakes up on its cancel event still needs the lock
  // to end its operation. The results are cleared and the network released only afterwards,
  // because the workers use both until they end.
  for (std::shared_ptr<JoinableThread>& slot : slots_) {
    if (slot)
      slot->Join();
  }
  {
    AutoExclusiveAccess guard(lock_);
    results_.clear();
    connection_results_.clear();
  }
  if (owns_ip_network_)
    IpNetwork::Release();
}

bool NetworkManager::FindFirstConnectableMachine(const NetworkCommand& command) {
  // The return value says only that the operation was started; the outcome reaches the caller
  // through the command.
  StartOperation(kFindFirst, command, nullptr, std::nullopt);
  return true;
}

bool NetworkManager::FindConnectableMachines(const NetworkCommand& command) {
  StartOperation(kFindAll, command, nullptr, std::nullopt);
  return true;
}

bool NetworkManager::WaitForConnectableMachines(const NetworkCommand& command) {
  StartOperation(kWaitForMachines, command, nullptr, std::nullopt);
  return true;
}

bool NetworkManager::StartConnect(Machine* machine,
                                  const NetworkCommand& command,
                                  const std::optional<std::string>& password) {
  StartOperation(kStartConnect, command, machine, password);
  return true;
}

bool NetworkManager::WaitForConnection(const NetworkCommand& command) {
  StartOperation(kWaitForConnection, command, nullptr, std::nullopt);
  return true;
}

bool NetworkManager::CanBroadcast() {
  return network_->CanBroadcast();
}

void NetworkManager::Disconnect() {
  NetworkLog(0, "Disconnecting");
}

// Registers and starts one operation and returns its event, which is the key for the operation and
// password tables. The network's own handle, the key for results, is kept inside the Operation.
win::HANDLE NetworkManager::StartOperation(Slot slot,
                                           const NetworkCommand& command,
                                           Machine* machine,
                                           const std::optional<std::string>& password) {
  LogDetailedOrBrief(kStartTexts[slot].detailed, kStartTexts[slot].brief,
                     command.GetSerialNumber());
  auto created = std::make_unique<Operation>(command);
  Operation* operation = created.get();
  const win::HANDLE event = operation->event.Get();
  std::shared_ptr<JoinableThread> previous;
  {
    AutoExclusiveAccess guard(lock_);
    operations_[event] = std::move(created);
    // Callers hold only their command, so CancelOperation finds the event through the command's
    // serial number.
    events_[command.GetSerialNumber()] = event;
    previous = slots_[slot];
  }
  // A second operation of a kind starts only after the first one's worker ended.
  if (previous)
    previous->Join();
  // Stored before the network call below, so the password can already be looked up by this event
  // while the network connects.
  if (password)
    SetPassword(event, *password);
  win::HANDLE handle = nullptr;
  switch (slot) {
    case kFindFirst:
      handle = network_->FindFirstConnectableMachine(event);
      break;
    case kFindAll:
      handle = network_->FindConnectableMachines(event);
      break;
    case kWaitForMachines:
      handle = network_->WaitForConnectableMachines(event);
      break;
    case kStartConnect:
    case kConnect:
      handle = network_->Connect(machine, event);
      break;
    case kWaitForConnection:
      handle = network_->WaitForConnection(event);
      break;
  }
  // Also indexed by Slot; a null entry means that kind writes no such line.
  static constexpr const char* kStartedTexts[] = {"FindFirstConnectableMachine with event %x",
                                                  "FindConnectableMachines with event %x",
                                                  nullptr,
                                                  "Attempting connection with event %x",
                                                  nullptr,
                                                  nullptr};
  if (kStartedTexts[slot] && IsNetworkLogActive())
    NetworkLog(3, kStartedTexts[slot], HandleValue(handle));
  // The worker starts under the lock, so it finds every table filled.
  AutoExclusiveAccess guard(lock_);
  operation->network_handle = handle;
  operation->worker =
      std::make_shared<JoinableThread>([this, slot, event] { RunWorker(slot, event); });
  // The slot shares ownership of the worker. The next operation of this kind joins it from here,
  // and it outlives the Operation that started it.
  slots_[slot] = operation->worker;
  return event;
}

bool NetworkManager::WaitForResult(win::HANDLE operation) {
  win::HANDLE cancel = nullptr;
  {
    // The lock covers only the lookup. Holding it during the wait would keep the network from
    // storing the very result that is waited for.
    AutoExclusiveAccess guard(lock_);
    cancel = operations_.at(operation)->cancel.Get();
  }
  const win::HANDLE waits[] = {operation, cancel};
  // When both events are signalled, WaitForMultipleObjects reports the lower index, so a result
  // that has arrived wins over a cancel. There is no time-out: only a result or a cancel ends the
  // wait.
  return win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE) == win::WAIT_OBJECT_0;
}

// The body of each worker thread. Single-result kinds wait once, the two searching kinds loop
// until cancelled, and each kind but kConnect ends its own operation here.
void NetworkManager::RunWorker(Slot slot, win::HANDLE operation) {
  InitializeSockets();
  // Works on a copy, which stays usable after EndOperation has destroyed the Operation.
  NetworkCommand command = CommandOf(operation);
  switch (slot) {
    case kFindFirst:
      if (WaitForResult(operation)) {
        MachinePtr machine = TakeResult(Table::kResults, operation);
        if (machine && IsNetworkLogActive())
          NetworkLog(2,
                     "NetworkManager::GotFirstConnectableMachineResult - Got first "
                     "connectable machine %s",
                     machine->GetName().c_str());
        NotifyWithMachine(command, machine);
      } else {
        NetworkLog(2, "NetworkManager::GotFirstConnectableMachineResult - operation cancelled");
      }
      break;
    case kFindAll:
    case kWaitForMachines:
      // Each signal takes one machine and notifies the caller once. The caller may therefore be
      // notified many times, and only a cancel ends the search.
      while (WaitForResult(operation)) {
        MachinePtr machine = TakeResult(Table::kResults, operation);
        if (machine && IsNetworkLogActive())
          NetworkLog(2,
                     "NetworkManager::GotConnectableMachinesResult - Got first connectable "
                     "machine %s",
                     machine->GetName().c_str());
        NotifyWithMachine(command, machine);
      }
      NetworkLog(2, "NetworkManager::GotConnectableMachinesResult - operation cancelled");
      break;
    case kStartConnect:
    case kWaitForConnection:
      if (WaitForResult(operation)) {
        MachinePtr machine = TakeResult(Table::kConnectionResults, operation);
        // A missing machine and a machine without a connection both count as failure, and the
        // caller is notified either way.
        if (machine && machine->HasConnection())
          NetworkLog(2, "NetworkManager::GotConnectionResult - connected to machine %s",
                     machine->GetName().c_str());
        else
          NetworkLog(0, "NetworkManager::GotConnectionResult - failed to connect");
        // The network's operation ends before the caller hears of it: a caller that starts the
        // next one at once (a source listening again) never meets this one's end.
        network_->CancelOperation(NetworkHandleOf(operation));
        NotifyWithMachine(command, machine);
        EndOperation(operation);
        // Returns here because the network operation has been cancelled and the entry removed; the
        // shared ending below would do both again.
        return;
      }
      NetworkLog(2, "NetworkManager::GotConnectionResult - operation cancelled");
      break;
    case kConnect:
      // The blocking connect takes the result and ends the operation itself.
      if (WaitForResult(operation))
        command.Notify(static_cast<win::LONG_PTR>(0));
      else
        NetworkLog(2, "NetworkManager::GotConnectionResult - operation cancelled");
      return;
  }
  // Read before EndOperation removes the entry, after which the lookup would give null.
  const win::HANDLE handle = NetworkHandleOf(operation);
  network_->CancelOperation(handle);
  // Whatever a find-first's network stored after its first machine is nobody's.
  if (slot == kFindFirst)
    DropResults(handle);
  EndOperation(operation);
}

// Blocks the calling thread until the connection attempt is answered, and returns an empty pointer
// when WM_QUIT comes first. The worker only turns the network's event into a finished status; this
// method takes the result and does all the cleaning up.
MachinePtr NetworkManager::Connect(Machine* machine,
                                   const std::optional<std::string>& password,
                                   Status* status) {
  status->SetRange(0, 4000);
  status->SetPosition(0);
  status->SetStatusText(kConnectingText);
  // A status command is used because its Wait keeps this thread's messages flowing; an event
  // command would block them.
  NetworkCommand command(status);
  const win::HANDLE operation = StartOperation(kConnect, command, machine, password);
  // The connection lives on this thread: its notifications, and so the handshake, arrive here.
  const bool answered = command.Wait();
  MachinePtr outcome;
  if (answered) {
    outcome = TakeResult(Table::kConnectionResults, operation);
    if (outcome && outcome->HasConnection())
      NetworkLog(2, "NetworkManager::Connect - connected to machine %s",
                 outcome->GetName().c_str());
    else
      NetworkLog(0, "NetworkManager::Connect - failed to connect");
  }
  std::shared_ptr<JoinableThread> worker;
  {
    AutoExclusiveAccess guard(lock_);
    // The entry is still there, because a kConnect worker does not remove it and this method does
    // so only at its end.
    Operation& running = *operations_.at(operation);
    // Set in both cases: it wakes a worker that is still waiting after WM_QUIT and does no harm to
    // one that has already answered.
    running.cancel.Set();
    worker = running.worker;
  }
  // The worker waits on handles that the Operation owns, so it must have ended before EndOperation
  // destroys them.
  worker->Join();
  const win::HANDLE handle = NetworkHandleOf(operation);
  network_->CancelOperation(handle);
  // Removes a result that was stored but not taken, for instance one that arrived after WM_QUIT
  // ended the wait.
  DropResults(handle);
  EndOperation(operation);
  return outcome;
}

bool NetworkManager::CancelOperation(const NetworkCommand& command) {
  LogDetailedOrBrief("Cancelling operation number %i", "Cancelling operation",
                     command.GetSerialNumber());
  std::shared_ptr<JoinableThread> worker;
  win::HANDLE handle = nullptr;
  {
    AutoExclusiveAccess guard(lock_);
    auto found = events_.find(command.GetSerialNumber());
    // An unknown number means the operation has already ended or was not started here, which
    // counts as success.
    if (found == events_.end())
      return true;
    Operation& operation = *operations_.at(found->second);
    operation.cancel.Set();
    // The worker and the handle are copied under the lock, because the woken worker may destroy
    // the Operation as soon as the lock is free.
    worker = operation.worker;
    handle = operation.network_handle;
  }
  if (worker)
    worker->Join();
  // Done after the join, when the worker can no longer take a result.
  DropResults(handle);
  network_->DeletePending();
  return true;
}

void NetworkManager::DropResults(win::HANDLE network_handle) {
  // Declared before the guard and so destroyed after it: the machines lose these references only
  // once the lock is released. EndOperation uses the same order for the Operation it removes.
  std::vector<MachinePtr> dropped;
  AutoExclusiveAccess guard(lock_);
  // A handle with nothing in results_ is looked for among the connection results. If it is in
  // neither table, the range is empty and nothing is erased.
  auto& table = results_.count(network_handle) ? results_ : connection_results_;
  auto [first, last] = table.equal_range(network_handle);
  for (auto entry = first; entry != last; ++entry)
    dropped.push_back(entry->second);
  table.erase(first, last);
}

void NetworkManager::EndOperation(win::HANDLE operation) {
  std::unique_ptr<Operation> ended;
  AutoExclusiveAccess guard(lock_);
  passwords_.erase(operation);
  auto found = operations_.find(operation);
  if (found == operations_.end())
    return;
  // This often runs on the operation's own worker thread. Dropping the Operation's share of the
  // worker is fine there, because slots_ still holds another.
  ended = std::move(found->second);
  operations_.erase(found);
  events_.erase(ended->command.GetSerialNumber());
}

win::HANDLE NetworkManager::NetworkHandleOf(win::HANDLE operation) {
  AutoExclusiveAccess guard(lock_);
  auto found = operations_.find(operation);
  // Null once the operation has ended, so a late caller gets no handle instead of an exception.
  return found == operations_.end() ? nullptr : found->second->network_handle;
}

NetworkCommand NetworkManager::CommandOf(win::HANDLE operation) {
  AutoExclusiveAccess guard(lock_);
  // Throws for an unknown operation, so it may only be called while the entry exists.
  return operations_.at(operation)->command;
}

void NetworkManager::AddResult(win::HANDLE handle, const MachinePtr& machine) {
  AutoExclusiveAccess guard(lock_);
  // The key is the network's handle, not the operation's event. Several machines may wait under
  // one handle; a new one does not replace an earlier one.
  results_.emplace(handle, machine);
}

void NetworkManager::AddConnectionResult(win::HANDLE handle, const MachinePtr& machine) {
  AutoExclusiveAccess guard(lock_);
  connection_results_.emplace(handle, machine);
}

MachinePtr NetworkManager::TakeResult(Table kind, win::HANDLE operation) {
  // NetworkHandleOf releases the lock before the removal takes it again, so the two locks are not
  // nested.
  const win::HANDLE handle = NetworkHandleOf(operation);
  return kind == Table::kResults ? RemoveResult(handle) : RemoveConnectionResult(handle);
}

namespace {

// Takes one entry out of the table; the caller must hold the lock. An empty pointer means nothing
// was stored under the handle, and RunWorker passes that on as 0.
MachinePtr TakeFirst(std::multimap<win::HANDLE, MachinePtr>& table,
                     win::HANDLE handle,
                     const char* name) {
  auto found = table.find(handle);
  if (found == table.end()) {
    NetworkTrace(3, "NetworkManager::%s: could not find result", name);
    return MachinePtr();
  }
  // Copied before the erase, which destroys the table's own reference.
  MachinePtr machine = found->second;
  if (GetNetworkLogLevel() == 3) {
    NetworkLog(0, "NetworkManager::%s %x: found result %s", name, HandleValue(handle),
               machine->GetName().c_str());
    NetworkLog(0, "Other results:");
    for (const auto& [other, other_machine] : table)
      NetworkLog(0, "Result %x, %s", HandleValue(other), other_machine->GetName().c_str());
  }
  table.erase(found);
  return machine;
}

}  // namespace

MachinePtr NetworkManager::RemoveResult(win::HANDLE handle) {
  AutoExclusiveAccess guard(lock_);
  return TakeFirst(results_, handle, "RemoveResult");
}

MachinePtr NetworkManager::RemoveConnectionResult(win::HANDLE handle) {
  AutoExclusiveAccess guard(lock_);
  return TakeFirst(connection_results_, handle, "RemoveConnectionResult");
}

void NetworkManager::SetPassword(win::HANDLE operation, const std::string& password) {
  AutoExclusiveAccess guard(lock_);
  // Setting a password again for the same operation replaces the earlier one. EndOperation erases
  // it.
  passwords_[operation] = password;
}

std::optional<std::string> NetworkManager::GetPassword(win::HANDLE operation) {
  AutoExclusiveAccess guard(lock_);
  auto found = passwords_.find(operation);
  // No value means that no password was given, which is distinct from an empty string.
  if (found == passwords_.end())
    return std::nullopt;
  return found->second;
}
