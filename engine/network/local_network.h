// The network between two engine processes of one machine: they find each other through one
// named rendezvous event and connect through a local connection, running the same handshake as
// the IP network. Outcomes are stored with the network manager's results under the operation's
// handle, then the caller's event is signalled.
#ifndef ENGINE_NETWORK_LOCAL_NETWORK_H_
#define ENGINE_NETWORK_LOCAL_NETWORK_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/machine.h"
#include "engine/network/machine_info_protocol.h"
#include "engine/network/network.h"
#include "engine/network/owned_event.h"
#include "shared/process/process_interfaces.h"

class LocalConnection;
class MachineInfoCommandBlock;

inline constexpr char kLocalRendezvousName[] = "{B8CE9860-8FB7-11d2-8CCE-0000C0F67AEF}";
inline constexpr char kLocalNetworkAddress[] = "Local Network";

// A machine of the local network: its one address is "Local Network".
class LocalMachine : public Machine {
 public:
  LocalMachine(const std::string& name,
               const std::string& version_text,
               const OperatingSystemInfo& info);
  Network* GetNetwork() override;
};

class LocalNetwork : public Network {
 public:
  // Made on first use.
  static LocalNetwork& Instance();
  // Ends the operations of the instance, if one was made, and drops the connections no outcome
  // took, joining their threads: done when the last user releases the network manager, so that
  // none of them is left running (or writing the network log) once the engine's services are
  // gone. The instance can be used again afterwards.
  static void EndAllOperations();

  ~LocalNetwork() override;

  win::HANDLE FindFirstConnectableMachine(win::HANDLE caller) override;
  win::HANDLE FindConnectableMachines(win::HANDLE caller) override {
    return FindFirstConnectableMachine(caller);
  }
  win::HANDLE WaitForConnectableMachines(win::HANDLE caller) override {
    return FindFirstConnectableMachine(caller);
  }
  win::HANDLE Connect(Machine* machine, win::HANDLE caller) override;
  win::HANDLE WaitForConnection(win::HANDLE caller) override;
  // Signals the operation's cancel event; an operation that ended has none.
  void CancelOperation(win::HANDLE handle) override;
  bool CanBroadcast() override { return true; }

 private:
  class ClientMachineInfoCallback : public ICommandBlockCallBack {
   public:
    explicit ClientMachineInfoCallback(LocalNetwork* network) : network_(network) {}
    void OnReceiveCommandBlock(CommandBlock* block, Connection* connection) override;

   private:
    LocalNetwork* network_;
  };

  LocalNetwork();

  void EndOperations();
  win::HANDLE NewHandle();
  void FindCompletion(win::HANDLE handle);
  void ConnectionCompletion(win::HANDLE handle, bool connect);
  win::HANDLE StartConnection(win::HANDLE caller, bool connect);
  void OnMachineInfo(MachineInfoCommandBlock& block, Connection* connection);
  // Stores the outcome and signals the caller, whose entry goes.
  void Report(win::HANDLE handle, const MachinePtr& machine);
  win::HANDLE CancelOf(win::HANDLE handle);
  void EndOperation(win::HANDLE handle);

  std::mutex mutex_;
  std::map<win::HANDLE, std::unique_ptr<OwnedEvent>> handles_;
  std::map<win::HANDLE, win::HANDLE> callers_;
  std::map<win::HANDLE, std::unique_ptr<OwnedEvent>> cancels_;
  std::map<win::HANDLE, win::HANDLE> rendezvous_;
  std::map<win::HANDLE, LocalConnection*> connections_;
  std::map<Connection*, win::HANDLE> connection_handles_;
  // Connections not yet handed to an outcome machine.
  std::map<Connection*, std::unique_ptr<LocalConnection>> owned_;
  // Connections closed after a refusal.
  std::vector<std::unique_ptr<LocalConnection>> retired_;
  std::vector<std::thread> threads_;
  ClientMachineInfoCallback callback_;
  MachineInfoProtocol protocol_;
};

#endif  // ENGINE_NETWORK_LOCAL_NETWORK_H_
