// Listens on the UDP port for other engines: answers their requests with this machine's reply,
// records every engine it hears (requester or replier) as a found machine of the IP network's
// operation, drops its own broadcasts when it knows its addresses, and checks the network version.
#ifndef ENGINE_NETWORK_RECEIVE_BROADCAST_SOCKET_H_
#define ENGINE_NETWORK_RECEIVE_BROADCAST_SOCKET_H_

#include <list>
#include <string>

#include "engine/network/socket.h"

class MachineInfoCommandBlock;

class ReceiveBroadcastSocket : public Socket {
 public:
  // With `address_lookup`, the addresses this machine's name resolves to are its own: datagrams
  // from them are dropped.
  ReceiveBroadcastSocket(int udp_port, bool address_lookup);
  // Closes the socket and ends both threads.
  ~ReceiveBroadcastSocket() override;

  // A datagram socket allowed to broadcast, bound with address reuse to any address and the UDP
  // port.
  bool Open() override;
  bool Close() override;
  // Starts the cancel-wait and the receive threads for the operation `operation`.
  void Start(win::HANDLE operation) override;
  // Ends both threads and forgets the operation.
  void CancelExecution() override;

  // Sends this machine's reply to `address` on the UDP port.
  bool SendGetMachineInfoReply(const std::string& address);

 private:
  void WaitForCancel();
  void WaitForBroadcasts();
  // Handles one datagram of `length` bytes (the buffer from new[], taken over) from `sender`.
  void HandleDatagram(std::uint8_t* buffer, int length, const std::string& sender);
  void HandleRequest(const MachineInfoCommandBlock& request, const std::string& sender);
  void Record(const MachineInfoCommandBlock& block, const std::string& sender);
  bool IsOwnAddress(const std::string& address) const;
  win::HANDLE GetOperation();

  std::list<std::string> own_addresses_;
  std::mutex operation_mutex_;
  win::HANDLE operation_ = nullptr;
  int udp_port_;
};

#endif  // ENGINE_NETWORK_RECEIVE_BROADCAST_SOCKET_H_
