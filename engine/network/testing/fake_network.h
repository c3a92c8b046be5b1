// A network for tests of the network manager: its operations only hand out handles; the test
// stores machines under them with the manager and signals the operation, as a network does.
#ifndef ENGINE_NETWORK_TESTING_FAKE_NETWORK_H_
#define ENGINE_NETWORK_TESTING_FAKE_NETWORK_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/network/machine.h"
#include "engine/network/network.h"
#include "engine/network/owned_event.h"

class NetworkManager;

class FakeNetwork : public Network {
 public:
  win::HANDLE FindFirstConnectableMachine(win::HANDLE caller) override { return Start(caller); }
  win::HANDLE FindConnectableMachines(win::HANDLE caller) override { return Start(caller); }
  win::HANDLE WaitForConnectableMachines(win::HANDLE caller) override { return Start(caller); }
  win::HANDLE Connect(Machine*, win::HANDLE caller) override { return Start(caller); }
  win::HANDLE WaitForConnection(win::HANDLE caller) override { return Start(caller); }
  void CancelOperation(win::HANDLE handle) override;
  bool CanBroadcast() override { return true; }

  // Stores `machine` under the operation's handle, without signalling.
  void Store(NetworkManager& manager, int operation, const MachinePtr& machine);
  void StoreConnection(NetworkManager& manager, int operation, const MachinePtr& machine);
  // Signals the caller of operation `operation` (0 for the first started).
  void Signal(int operation);
  // Waits until `count` operations were started.
  void WaitForStarts(int count);
  int GetStartCount();
  std::vector<win::HANDLE> GetCancelled();
  win::HANDLE GetHandle(int operation);
  // The event the operation signals: the manager's operation event.
  win::HANDLE GetCallerOf(int operation);

 private:
  struct Started {
    std::unique_ptr<OwnedEvent> handle;
    win::HANDLE caller;
  };

  win::HANDLE Start(win::HANDLE caller);

  std::mutex mutex_;
  std::condition_variable started_;
  std::vector<Started> operations_;
  std::vector<win::HANDLE> cancelled_;
};

#endif  // ENGINE_NETWORK_TESTING_FAKE_NETWORK_H_
