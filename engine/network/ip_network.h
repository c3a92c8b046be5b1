// The network over IP: finds engines by UDP broadcast, connects to a source and waits for a
// destination over TCP, running the machine-information handshake on each new connection. Every
// outcome is a Machine stored with the network manager under the operation's handle, after which
// the caller's event is signalled. One process-wide object, counted by its users.
#ifndef ENGINE_NETWORK_IP_NETWORK_H_
#define ENGINE_NETWORK_IP_NETWORK_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/network/machine.h"
#include "engine/network/machine_info_protocol.h"
#include "engine/network/network.h"
#include "engine/network/owned_event.h"
#include "shared/process/process_interfaces.h"

namespace mfc {
class CAsyncSocket;
}
class CommandBlock;
class Connection;
class JoinableThread;
class ListenerSocket;
class MachineInfoCommandBlock;
class Socket;
class TcpConnection;

class IpNetwork : public Network {
 public:
  // Counts one more user; the first creates the network.
  static IpNetwork* Acquire();
  // Counts one user less; the last deletes the network.
  static void Release();
  // The network; null without users.
  static IpNetwork* GetInstance();

  // Waits for every completion thread and deletes what is left.
  ~IpNetwork() override;

  // Broadcast and listen for engines (the wait only listens); every engine heard is stored as a
  // found machine. A receive socket that cannot be opened ends the operation at once with one
  // nameless machine whose result is the socket's error.
  win::HANDLE FindFirstConnectableMachine(win::HANDLE caller) override;
  win::HANDLE FindConnectableMachines(win::HANDLE caller) override;
  win::HANDLE WaitForConnectableMachines(win::HANDLE caller) override;
  win::HANDLE Connect(Machine* machine, win::HANDLE caller) override;
  win::HANDLE WaitForConnection(win::HANDLE caller) override;
  void CancelOperation(win::HANDLE handle) override;
  void DeletePending() override;
  // True when a broadcast socket can be opened on the UDP port.
  bool CanBroadcast() override;

  // The options "UDP Port" and "TCP Port".
  virtual int GetUdpPort();
  virtual int GetTcpPort();
  // Open and start the operation's receive and send sockets; 0 or the Windows Sockets error.
  virtual int WaitForFirstResponse(win::HANDLE handle);
  virtual int LookForMachinesOnNetwork(win::HANDLE handle);

  // Stores a found machine with the network manager (which takes it over).
  void AddResult(win::HANDLE handle, const MachinePtr& machine);
  // Stores an empty machine with `code` as a connection outcome; signals nobody.
  void ReturnConnectionError(win::HANDLE handle, std::int32_t code);
  // Stores an empty machine with `code` as a found machine.
  void ReturnSocketError(win::HANDLE handle, std::int32_t code);

  MachineInfoProtocol& GetMachineInfoProtocol() { return protocol_; }

 private:
  enum Slot { kFindFirst, kFindAll, kWaitForMachines, kConnectSlot, kWaitSlot, kSlotCount };

  // Receives the handshake's decisions and turns them into outcomes.
  class MachineInfoCallback : public ICommandBlockCallBack {
   public:
    explicit MachineInfoCallback(IpNetwork* network) : network_(network) {}
    void OnReceiveCommandBlock(CommandBlock* block, Connection* connection) override;

   private:
    IpNetwork* network_;
  };

  IpNetwork();

  // The common start: log line, pending deletions, handle, caller and cancel events, and the
  // completion thread (after the previous one of its slot ended).
  win::HANDLE StartOperation(const char* name,
                             win::HANDLE caller,
                             Slot slot,
                             void (IpNetwork::*completion)(win::HANDLE));
  // The find and wait operations: the receive socket, and the send socket with `broadcast`.
  win::HANDLE StartDiscovery(const char* name,
                             win::HANDLE caller,
                             Slot slot,
                             void (IpNetwork::*completion)(win::HANDLE),
                             bool broadcast);
  void FindFirstConnectableMachineCompletion(win::HANDLE handle);
  void FindConnectableMachinesCompletion(win::HANDLE handle);
  void WaitForConnectableMachinesCompletion(win::HANDLE handle);
  // Passes the handle's signals on to the caller (the first only, unless `every`) until the
  // operation is cancelled.
  void RelayFoundMachines(win::HANDLE handle,
                          bool every,
                          const char* completed,
                          const char* cancelled);
  void AddSocket(win::HANDLE handle, std::unique_ptr<Socket> socket);
  void ConnectCompletion(win::HANDLE handle);
  // Asking side: waits for the source's answer once the TCP connection is open, for the
  // handshake time-out at most; then the operation ends with kConnectionLost.
  void WaitForHandshake(win::HANDLE handle);
  void WaitForClientOpenCompletion(win::HANDLE handle);
  // Serving side: waits for the accepted client's connection request, for the handshake time-out
  // at most (then the client is dropped and the operation ends with kConnectionLost), and tells a
  // refusal that waits for its delay once that passed.
  void AwaitClientHandshake(win::HANDLE handle, TcpConnection* connection);
  void OnMachineInfo(MachineInfoCommandBlock& block, Connection* connection);
  // The handle's caller event and cancel event; null when the handle is unknown.
  win::HANDLE CallerOf(win::HANDLE handle);
  win::HANDLE CancelOf(win::HANDLE handle);
  void Signal(win::HANDLE event);
  // Moves a connection out of the live tables into the pending deletions (lock held).
  void RetireConnection(Connection* connection);
  void EraseConnectionEntries(win::HANDLE handle);
  // Ends the server side of the handshake session.
  void CloseProtocolSession();
  void AddConnectionResult(win::HANDLE handle, const MachinePtr& machine);

  std::mutex mutex_;
  std::map<win::HANDLE, std::unique_ptr<OwnedEvent>> handles_;
  std::map<win::HANDLE, win::HANDLE> callers_;
  std::map<win::HANDLE, std::unique_ptr<OwnedEvent>> cancels_;
  std::map<win::HANDLE, std::shared_ptr<JoinableThread>> threads_;
  std::multimap<win::HANDLE, std::unique_ptr<Socket>> sockets_;
  std::map<win::HANDLE, TcpConnection*> connections_;
  std::map<win::HANDLE, std::unique_ptr<ListenerSocket>> listeners_;
  std::map<Connection*, win::HANDLE> connection_handles_;
  // Connections not yet handed to an outcome machine.
  std::map<Connection*, std::unique_ptr<TcpConnection>> owned_;
  // Connections and listeners no longer used that may still be inside their own notifications.
  std::vector<std::unique_ptr<mfc::CAsyncSocket>> pending_;
  MachineInfoCallback callback_;
  MachineInfoProtocol protocol_;
  std::shared_ptr<JoinableThread> slots_[kSlotCount];
  // Refusals of a waiting operation told only after a delay, with that delay.
  struct HeldRefusal {
    MachinePtr machine;
    win::DWORD delay = 0;
  };
  std::map<win::HANDLE, HeldRefusal> held_refusals_;
};

#endif  // ENGINE_NETWORK_IP_NETWORK_H_
