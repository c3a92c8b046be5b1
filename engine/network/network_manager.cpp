#include "engine/network/network_manager.h"

#include <memory>
#include <mutex>

namespace {

struct ManagerGlobals {
  std::mutex mutex;
  int users = 0;
  std::unique_ptr<NetworkManager> manager;
};

ManagerGlobals& Globals() {
  static auto* globals = new ManagerGlobals;
  return *globals;
}

}  // namespace

bool InitializeNetworkManager() {
  ManagerGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  if (globals.users++ == 0)
    globals.manager = std::make_unique<NetworkManager>();
  return true;
}

void ReleaseNetworkManager() {
  std::unique_ptr<NetworkManager> released;
  ManagerGlobals& globals = Globals();
  {
    std::lock_guard lock(globals.mutex);
    if (globals.users == 0)
      return;
    if (--globals.users == 0)
      released = std::move(globals.manager);
  }
}

NetworkManager* GetNetworkManager() {
  ManagerGlobals& globals = Globals();
  std::lock_guard lock(globals.mutex);
  return globals.manager.get();
}

void NetworkManager::AddResult(win::HANDLE handle, const MachinePtr& machine) {
  AutoExclusiveAccess guard(lock_);
  results_.emplace(handle, machine);
}

void NetworkManager::AddConnectionResult(win::HANDLE handle, const MachinePtr& machine) {
  AutoExclusiveAccess guard(lock_);
  connection_results_.emplace(handle, machine);
}

MachinePtr NetworkManager::TakeFirst(std::multimap<win::HANDLE, MachinePtr>& table,
                                     win::HANDLE handle) {
  auto found = table.find(handle);
  if (found == table.end())
    return MachinePtr();
  MachinePtr machine = found->second;
  table.erase(found);
  return machine;
}

MachinePtr NetworkManager::RemoveResult(win::HANDLE handle) {
  AutoExclusiveAccess guard(lock_);
  return TakeFirst(results_, handle);
}

MachinePtr NetworkManager::RemoveConnectionResult(win::HANDLE handle) {
  AutoExclusiveAccess guard(lock_);
  return TakeFirst(connection_results_, handle);
}

void NetworkManager::SetPassword(win::HANDLE operation, const std::string& password) {
  AutoExclusiveAccess guard(lock_);
  passwords_[operation] = password;
}

std::optional<std::string> NetworkManager::GetPassword(win::HANDLE operation) {
  AutoExclusiveAccess guard(lock_);
  auto found = passwords_.find(operation);
  if (found == passwords_.end())
    return std::nullopt;
  return found->second;
}
