// What the layer keeps for each open socket, and the table that maps handles to sockets. A
// handle names one socket for ever: closing it wakes the threads blocked on it, and the host
// descriptor is closed once the last of them has let go.
#ifndef PLATFORM_NET_SOCKET_OBJECT_H_
#define PLATFORM_NET_SOCKET_OBJECT_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/winsock.h"

namespace win::net {

struct SocketObject {
  SocketObject(int descriptor, int socket_type);
  SocketObject(const SocketObject&) = delete;
  SocketObject& operator=(const SocketObject&) = delete;
  ~SocketObject();

  // Waits until the descriptor is ready for `poll_events`; false with WSAEINTR set when the
  // socket was closed meanwhile.
  bool WaitReady(short poll_events);
  // Wakes every thread in WaitReady; they see the socket closed.
  void MarkClosed();
  bool IsClosed() const { return closed.load(); }

  const int fd;
  const int type;  // SOCK_STREAM or SOCK_DGRAM
  const int wake_fd;
  std::atomic<bool> closed{false};

  // Guarded by `mutex`.
  std::mutex mutex;
  bool bound = false;
  bool listening = false;
  bool connected = false;
  bool broadcast = false;
  bool non_blocking = false;
  // Asynchronous notifications: where they go, which were asked for, which may be posted now.
  HWND window = nullptr;
  UINT message = 0;
  long events = 0;
  long armed = 0;
  bool connect_pending = false;
  bool write_wanted = false;
};

using SocketPtr = std::shared_ptr<SocketObject>;

// The socket of a handle; null with WSAENOTSOCK set when there is none.
SocketPtr FindSocket(SOCKET s);
SOCKET AddSocket(SocketPtr socket);
// Takes the socket out of the table; null when the handle names none.
SocketPtr RemoveSocket(SOCKET s);
// The sockets that asked for notifications, with their handles.
std::vector<std::pair<SOCKET, SocketPtr>> AsyncSockets();

}  // namespace win::net

#endif  // PLATFORM_NET_SOCKET_OBJECT_H_
