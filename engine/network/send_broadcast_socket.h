// Broadcasts this engine's machine-information request on the UDP port, once every "Broadcast
// attempt delay" milliseconds, until cancelled.
#ifndef ENGINE_NETWORK_SEND_BROADCAST_SOCKET_H_
#define ENGINE_NETWORK_SEND_BROADCAST_SOCKET_H_

#include "engine/network/socket.h"

class SendBroadcastSocket : public Socket {
 public:
  explicit SendBroadcastSocket(int udp_port);
  // Closes the socket and ends the broadcast thread.
  ~SendBroadcastSocket() override;

  // A datagram socket allowed to broadcast, not bound.
  bool Open() override;
  bool Close() override;
  // Starts the broadcast thread (after an earlier one ended).
  void Start(win::HANDLE operation) override;

  // Sends one request; false when it was not sent whole.
  bool SendGetMachineInfo();

 private:
  void Broadcast();

  int udp_port_;
  int delay_;
};

#endif  // ENGINE_NETWORK_SEND_BROADCAST_SOCKET_H_
