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
