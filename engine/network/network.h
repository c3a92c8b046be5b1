// The abstract network the network manager drives: five asynchronous operations that each return
// a handle (the network's own operation event), the cancel of a handle, and the broadcast test.
// An operation stores its results with the network manager and signals the caller's event.
#ifndef ENGINE_NETWORK_NETWORK_H_
#define ENGINE_NETWORK_NETWORK_H_

#include "platform/win/types.h"

class Machine;

class Network {
 public:
  Network() = default;
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  virtual ~Network() = default;

  virtual win::HANDLE FindFirstConnectableMachine(win::HANDLE) { return nullptr; }
  virtual win::HANDLE FindConnectableMachines(win::HANDLE) { return nullptr; }
  virtual win::HANDLE WaitForConnectableMachines(win::HANDLE) { return nullptr; }
  virtual win::HANDLE Connect(Machine*, win::HANDLE) { return nullptr; }
  virtual win::HANDLE WaitForConnection(win::HANDLE) { return nullptr; }
  virtual void CancelOperation(win::HANDLE) {}
  // Deletes the connections and listeners that ended operations put aside.
  virtual void DeletePending() {}
  virtual bool CanBroadcast() { return false; }
};

#endif  // ENGINE_NETWORK_NETWORK_H_
