/*
 * Carries out the Winsock calls of an emulated machine on host sockets. A call on a handle first
 * checks that sockets are started, turns the handle into a shared SocketObject, works on its host
 * descriptor and translates errno into a WSA code. Waiting is done here and not in the host call:
 * when the host reports EAGAIN, a blocking socket waits in WaitReady and tries again, which lets
 * closesocket end the wait from another thread. The object's mutex guards its state and is
 * released before such a wait. Calls that change what a window should hear about update the armed
 * events and wake the notifier.
 */
#include "platform/net/winsock.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/net/async_notifier.h"
#include "platform/net/host_socket.h"
#include "platform/net/machine_network.h"
#include "platform/net/socket_errors.h"
#include "platform/net/socket_object.h"
#include "platform/win/error.h"

namespace win {
namespace {

using net::Fail;
using net::SetSocketError;
using net::SetSocketErrorFromErrno;
using net::SocketPtr;

// Starts not yet matched by a cleanup, shared by the threads of the process. Sockets are usable
// while it is above zero.
std::atomic<int> startups{0};

// Sets the error itself, so a caller has just its own failure value to return.
bool Started() {
  if (startups.load() > 0)
    return true;
  SetSocketError(WSANOTINITIALISED);
  return false;
}

// The socket of a handle, once sockets are started.
SocketPtr Use(SOCKET s) {
  // The pointer keeps the object, and with it the descriptor, alive for the length of the call
  // even if another thread closes the handle meanwhile. Callers return at once on null and leave
  // the last error as it was set during the lookup.
  return Started() ? net::FindSocket(s) : nullptr;
}

// The address a caller gave, in host byte order, with its port in network order.
bool ReadAddress(const sockaddr* address, int length, std::uint32_t* host, u_short* port) {
  // A longer length is accepted, since just the leading sockaddr_in is read. The error is set
  // here, and on failure the outputs are left untouched.
  if (!address || length < static_cast<int>(sizeof(sockaddr_in))) {
    SetSocketError(WSAEFAULT);
    return false;
  }
  sockaddr_in in;
  std::memcpy(&in, address, sizeof in);
  if (in.sin_family != AF_INET) {
    SetSocketError(WSAEAFNOSUPPORT);
    return false;
  }
  *host = ntohl(in.sin_addr.s_addr);
  *port = in.sin_port;
  return true;
}

// A null address means the caller does not want it and counts as success. Otherwise length must
// announce room for a whole sockaddr_in and receives the size written. Endpoint keeps the address
// in host order and the port in network order, so just the address is swapped: 0x7F000001 goes out
// as 127.0.0.1.
bool WriteAddress(net::host::Endpoint endpoint, sockaddr* address, int* length) {
  if (!address)
    return true;
  if (!length || *length < static_cast<int>(sizeof(sockaddr_in))) {
    SetSocketError(WSAEFAULT);
    return false;
  }
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = endpoint.port;
  in.sin_addr.s_addr = htonl(endpoint.address);
  std::memcpy(address, &in, sizeof in);
  *length = sizeof in;
  return true;
}

// Binds to the machine's address (the caller holds the socket's lock).
int BindLocked(net::SocketObject& s, std::uint32_t address, u_short port) {
  // A socket is bound once; a second attempt fails even for the same address and port.
  if (s.bound)
    return Fail(WSAEINVAL);
  const std::uint32_t own = net::MachineAddress();
  // The wildcard is narrowed to the machine's own address. Binding the host's wildcard instead
  // would also take the port on the addresses of the other machines on this host.
  if (address == INADDR_ANY)
    address = own;
  if (address != own)
    return Fail(WSAEADDRNOTAVAIL);
  int bound = net::host::Bind(s.fd, {address, port});
  // Connections of an earlier listener that linger after their close do not keep Windows from
  // binding the port again; the host refuses unless asked, and still refuses a live listener.
  if (bound != 0 && errno == EADDRINUSE && s.type == SOCK_STREAM && port != 0) {
    // The second attempt is made only if the flag was off and could be set. If it was already on,
    // the host has refused with reuse allowed, and trying again would change nothing.
    bool reuse = false;
    net::host::GetFlag(s.fd, net::host::Flag::kReuseAddress, &reuse);
    if (!reuse && net::host::SetFlag(s.fd, net::host::Flag::kReuseAddress, true) == 0) {
      bound = net::host::Bind(s.fd, {address, port});
      // The bind's errno is saved because resetting the flag may overwrite it, and the error
      // reported below is taken from errno.
      const int error = errno;
      if (bound != 0)
        net::host::SetFlag(s.fd, net::host::Flag::kReuseAddress, false);
      errno = error;
    }
  }
  if (bound != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  s.bound = true;
  // A datagram socket can be written to from its binding on; a stream socket once connected.
  s.write_wanted = s.type == SOCK_DGRAM;
  return 0;
}

// Gives a socket the machine's address and a port of the host's choice if it was used without
// bind. The caller holds the socket's lock, as for BindLocked.
int BindIfNeeded(net::SocketObject& s) {
  return s.bound ? 0 : BindLocked(s, INADDR_ANY, 0);
}

// Peers live on the loopback network only.
bool CheckPeer(std::uint32_t address) {
  if (address == INADDR_ANY) {
    SetSocketError(WSAEADDRNOTAVAIL);
    return false;
  }
  if (!net::IsLoopback(address)) {
    SetSocketError(WSAENETUNREACH);
    return false;
  }
  return true;
}

// Lets the notifier report an event again after the call that answers it, such as FD_READ after a
// receive. Events the window did not ask for are ignored. It takes the lock itself, so callers
// must have released theirs.
void Rearm(net::SocketObject& s, long event) {
  std::lock_guard lock(s.mutex);
  if (s.events & event) {
    s.armed |= event;
    net::WakeNotifier();
  }
}

// Asked again on each would-block, so a WSAAsyncSelect from another thread takes effect at the
// next retry.
bool NonBlocking(net::SocketObject& s) {
  std::lock_guard lock(s.mutex);
  return s.non_blocking;
}

// Expects a socket that is already bound. A broadcast becomes one datagram for each target, while
// other addresses must pass CheckPeer. The lock is not held while sending.
int SendDatagram(net::SocketObject& s,
                 const char* data,
                 int length,
                 std::uint32_t address,
                 u_short port) {
  if (address == INADDR_BROADCAST) {
    {
      std::lock_guard lock(s.mutex);
      if (!s.broadcast)
        return Fail(WSAEACCES);
    }
    // One target reached is enough for success. If the first takes 2 bytes and the second fails,
    // the result is 2; the error is set when none took the datagram. A target that would block is
    // passed over without waiting.
    int sent = SOCKET_ERROR;
    for (std::uint32_t target : net::BroadcastTargets()) {
      ssize_t n = net::host::SendTo(s.fd, data, length, {target, port});
      if (n >= 0)
        sent = static_cast<int>(n);
    }
    if (sent == SOCKET_ERROR)
      SetSocketErrorFromErrno();
    return sent;
  }
  if (!CheckPeer(address))
    return SOCKET_ERROR;
  for (;;) {
    ssize_t n = net::host::SendTo(s.fd, data, length, {address, port});
    if (n >= 0)
      return static_cast<int>(n);
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !NonBlocking(s)) {
      // A false return means the wait was ended, for instance by closesocket. The error is not
      // taken from errno in that case.
      if (!s.WaitReady(POLLOUT))
        return SOCKET_ERROR;
      continue;
    }
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
}

}  // namespace

int WSAStartup(WORD version_requested, WSADATA* data) {
  // The low byte holds the major version: MAKEWORD(1, 2) is 0x0201 and means 1.2.
  const BYTE major = static_cast<BYTE>(version_requested & 0xFF);
  const BYTE minor = static_cast<BYTE>(version_requested >> 8);
  // Failures are handed back as the result and not through the last error, which callers cannot
  // count on before a start has succeeded.
  if (!data)
    return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  data->wHighVersion = MAKEWORD(2, 2);
  if (major < 1 || (major == 1 && minor < 1)) {
    data->wVersion = MAKEWORD(1, 1);
    return WSAVERNOTSUPPORTED;
  }
  // Requests above 2.2 are lowered to it and others granted as asked: 3.0 becomes 2.2, while 2.1
  // stays 2.1.
  data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : version_requested;
  std::strcpy(data->szDescription, "Sockets of the emulated machine");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 0x7FFF;
  data->iMaxUdpDg = 65467;
  // Counted last, so a refused start needs no cleanup.
  startups.fetch_add(1);
  return 0;
}

int WSACleanup() {
  int count = startups.load();
  // Takes one off only while the count is above zero; a failed exchange reloads count and tests it
  // again. A plain check followed by a decrement could let two threads bring 1 down to -1.
  // Afterwards count holds the value before the decrement, so 1 means success and 0 means there
  // was nothing to end.
  while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
  }
  return count > 0 ? 0 : Fail(WSANOTINITIALISED);
}

int WSAGetLastError() {
  // Socket errors share the last error with the other Win32 calls, so it has to be read before
  // another call replaces it.
  return static_cast<int>(GetLastError());
}

void WSASetLastError(int error) {
  SetSocketError(error);
}

SOCKET socket(int family, int type, int protocol) {
  if (!Started())
    return INVALID_SOCKET;
  if (family != AF_INET) {
    SetSocketError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    SetSocketError(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  // Protocol 0 stands for the one that fits the type. Naming the other one, such as IPPROTO_UDP
  // with SOCK_STREAM, is refused before a descriptor is opened.
  const int expected = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
  if (protocol != 0 && protocol != expected) {
    SetSocketError(WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = net::host::Open(type == SOCK_STREAM);
  if (fd < 0) {
    SetSocketErrorFromErrno();
    return INVALID_SOCKET;
  }
  return net::AddSocket(std::make_shared<net::SocketObject>(fd, type));
}

int closesocket(SOCKET s) {
  if (!Started())
    return SOCKET_ERROR;
  // The handle goes first, so later calls on it fail with WSAENOTSOCK, while a thread already
  // inside a call keeps its own reference to the object.
  SocketPtr socket = net::RemoveSocket(s);
  if (!socket)
    return Fail(WSAENOTSOCK);
  bool notified;
  {
    std::lock_guard lock(socket->mutex);
    // Remembered before the events are cleared, because the wake comes after the lock is released,
    // when the notifier can take it at once.
    notified = socket->events != 0;
    socket->events = 0;
    socket->armed = 0;
    // Marked first: a call blocked on the socket that the shutdown below wakes finds it closed.
    socket->MarkClosed();
    // The descriptor itself closes once no thread holds the socket (the notifier may be polling
    // it); a listener stops taking connections now, so that a client connecting meanwhile is
    // refused rather than accepted and then reset.
    if (socket->listening)
      net::host::Shutdown(socket->fd, SD_BOTH);
  }
  if (notified)
    net::WakeNotifier();
  return 0;
}

int bind(SOCKET s, const sockaddr* address, int length) {
  SocketPtr socket = Use(s);
  std::uint32_t host;
  u_short port;
  // The handle is checked before the address, so a dead handle is what gets reported when both are
  // wrong.
  if (!socket || !ReadAddress(address, length, &host, &port))
    return SOCKET_ERROR;
  std::lock_guard lock(socket->mutex);
  return BindLocked(*socket, host, port);
}

int listen(SOCKET s, int backlog) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  std::lock_guard lock(socket->mutex);
  if (socket->type != SOCK_STREAM)
    return Fail(WSAEOPNOTSUPP);
  if (socket->connected)
    return Fail(WSAEISCONN);
  // Listening on an unbound socket is allowed and gives it a free port, which getsockname then
  // tells.
  if (BindIfNeeded(*socket) != 0)
    return SOCKET_ERROR;
  // Connections accepted here take the flag over, so that once closed they do not keep a later
  // listener from binding the port (see BindLocked).
  net::host::SetFlag(socket->fd, net::host::Flag::kReuseAddress, true);
  if (net::host::Listen(socket->fd, backlog < 1 ? 1 : backlog) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  socket->listening = true;
  // The notifier has to look at its sockets again, since connections can arrive from now on.
  net::WakeNotifier();
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return INVALID_SOCKET;
  {
    // Held just for the check. If it were kept across the wait below, closesocket could not take
    // it to wake this thread.
    std::lock_guard lock(socket->mutex);
    if (!socket->listening) {
      SetSocketError(WSAEINVAL);
      return INVALID_SOCKET;
    }
  }
  net::host::Endpoint peer;
  for (;;) {
    int fd = net::host::Accept(socket->fd, &peer);
    if (fd >= 0) {
      // Done as soon as a connection is taken, so that the next one in the queue is announced even
      // if writing the address fails below.
      Rearm(*socket, FD_ACCEPT);
      auto accepted = std::make_shared<net::SocketObject>(fd, SOCK_STREAM);
      accepted->bound = true;
      accepted->connected = true;
      {
        // The new socket takes over the listener's mode, window, message and events, with each of
        // those events armed. This lock is the listener's; the accepted object needs none, as no
        // other thread can reach it before AddSocket.
        std::lock_guard lock(socket->mutex);
        accepted->non_blocking = socket->non_blocking;
        accepted->window = socket->window;
        accepted->message = socket->message;
        accepted->events = socket->events;
        accepted->armed = socket->events;
        accepted->write_wanted = true;
      }
      // On failure the connection is given up: its object is released here without having had a
      // handle.
      if (!WriteAddress(peer, address, length))
        return INVALID_SOCKET;
      SOCKET handle = net::AddSocket(accepted);
      if (accepted->events != 0)
        net::WakeNotifier();
      return handle;
    }
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !NonBlocking(*socket)) {
      if (!socket->WaitReady(POLLIN))
        return INVALID_SOCKET;
      continue;
    }
    SetSocketErrorFromErrno();
    // Follows the error translation because locking and waking could change errno. A would-block
    // on a non-blocking socket comes here too, so FD_ACCEPT is armed for the next client.
    Rearm(*socket, FD_ACCEPT);
    return INVALID_SOCKET;
  }
}

int connect(SOCKET s, const sockaddr* address, int length) {
  SocketPtr socket = Use(s);
  std::uint32_t host;
  u_short port;
  if (!socket || !ReadAddress(address, length, &host, &port) || !CheckPeer(host))
    return SOCKET_ERROR;
  bool non_blocking;
  {
    std::lock_guard lock(socket->mutex);
    if (socket->listening)
      return Fail(WSAEINVAL);
    if (socket->connect_pending)
      return Fail(WSAEALREADY);
    // A datagram socket may connect again, which just changes its peer.
    if (socket->connected && socket->type == SOCK_STREAM)
      return Fail(WSAEISCONN);
    if (BindIfNeeded(*socket) != 0)
      return SOCKET_ERROR;
    non_blocking = socket->non_blocking;
    int result = net::host::Connect(socket->fd, {host, port});
    // EINPROGRESS is the normal answer for a stream whose handshake is still running; the paths
    // below deal with the outcome.
    if (result != 0 && errno != EINPROGRESS) {
      SetSocketErrorFromErrno();
      return SOCKET_ERROR;
    }
    if (socket->type == SOCK_DGRAM) {
      socket->connected = true;
      return 0;
    }
    if (non_blocking) {
      // The outcome comes as FD_CONNECT, even when the connection was made at once.
      socket->connect_pending = true;
      net::WakeNotifier();
      return Fail(WSAEWOULDBLOCK);
    }
  }
  if (!socket->WaitReady(POLLOUT))
    return SOCKET_ERROR;
  // The descriptor turns writable when the handshake fails as well as when it succeeds, so the
  // pending error tells the two apart.
  const int error = net::host::PendingError(socket->fd);
  if (error != 0)
    return Fail(net::WsaErrorOf(error));
  std::lock_guard lock(socket->mutex);
  socket->connected = true;
  socket->write_wanted = true;
  return 0;
}

int send(SOCKET s, const char* data, int length, int flags) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !data))
    return Fail(WSAEFAULT);
  if (flags != 0)
    return Fail(WSAEOPNOTSUPP);
  if (socket->type == SOCK_DGRAM)
    return Fail(WSAENOTCONN);
  // A blocking send returns once all bytes are handed over: if the host takes 12000 of 20000, the
  // next round offers the remaining 8000. The loop tests at its end, so a length of 0 still
  // reaches the host once.
  int sent = 0;
  do {
    ssize_t n = net::host::Send(socket->fd, data + sent, length - sent);
    if (n >= 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (NonBlocking(*socket)) {
        // Bytes already taken must be reported, or the caller would send them twice.
        // WSAEWOULDBLOCK is kept for the case in which nothing went, and write_wanted then records
        // that the caller waits for room.
        if (sent > 0)
          return sent;
        {
          std::lock_guard lock(socket->mutex);
          socket->write_wanted = true;
        }
        net::WakeNotifier();
        return Fail(WSAEWOULDBLOCK);
      }
      if (!socket->WaitReady(POLLOUT))
        return SOCKET_ERROR;
      continue;
    }
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  } while (sent < length);
  return sent;
}

int recv(SOCKET s, char* data, int length, int flags) {
  return recvfrom(s, data, length, flags, nullptr, nullptr);
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int to_length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  // A stream already has its peer, so the address given is not looked at.
  if (socket->type == SOCK_STREAM || !to)
    return send(s, data, length, flags);
  std::uint32_t host;
  u_short port;
  if (!ReadAddress(to, to_length, &host, &port))
    return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !data))
    return Fail(WSAEFAULT);
  if (flags != 0)
    return Fail(WSAEOPNOTSUPP);
  {
    // Bound before sending, so the receiver sees the machine's own address as the origin. The lock
    // ends with this block because SendDatagram takes it again.
    std::lock_guard lock(socket->mutex);
    if (BindIfNeeded(*socket) != 0)
      return SOCKET_ERROR;
  }
  return SendDatagram(*socket, data, length, host, port);
}

int recvfrom(SOCKET s, char* data, int length, int flags, sockaddr* from, int* from_length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !data))
    return Fail(WSAEFAULT);
  if (flags & ~MSG_PEEK)
    return Fail(WSAEOPNOTSUPP);
  {
    std::lock_guard lock(socket->mutex);
    // Without an earlier bind, or a sendto that bound the socket, no port exists on which data
    // could arrive, so the call fails instead of waiting.
    if (!socket->bound)
      return Fail(WSAEINVAL);
    if (socket->type == SOCK_STREAM && !socket->connected)
      return Fail(WSAENOTCONN);
  }
  const bool peek = (flags & MSG_PEEK) != 0;
  for (;;) {
    net::host::Endpoint peer;
    ssize_t n =
        net::host::Receive(socket->fd, data, length, peek, socket->type == SOCK_DGRAM, &peer);
    if (n >= 0) {
      // Peeking leaves the data in the queue, so there is nothing new to announce until a real
      // read.
      if (!peek)
        Rearm(*socket, FD_READ);
      if (socket->type == SOCK_DGRAM && !WriteAddress(peer, from, from_length))
        return SOCKET_ERROR;
      // For a datagram n is its full size, which may exceed the buffer: 6 bytes read into 4 leave
      // the first four in data and fail here. The sender's address has been written by then.
      if (n > length)
        return Fail(WSAEMSGSIZE);
      return static_cast<int>(n);
    }
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !NonBlocking(*socket)) {
      if (!socket->WaitReady(POLLIN))
        return SOCKET_ERROR;
      continue;
    }
    SetSocketErrorFromErrno();
    Rearm(*socket, FD_READ);
    return SOCKET_ERROR;
  }
}

int shutdown(SOCKET s, int how) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH)
    return Fail(WSAEINVAL);
  // Ends traffic on the connection but leaves the handle valid; closesocket is still needed to
  // give it up.
  if (net::host::Shutdown(socket->fd, how) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  return 0;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  if (!value || length < 1)
    return Fail(WSAEFAULT);
  if (level != SOL_SOCKET && level != IPPROTO_TCP)
    return Fail(WSAENOPROTOOPT);
  int on = 0;
  // Copies at most four bytes over a zeroed int, so a one-byte flag works as well as a full BOOL.
  // The next line reduces the value to 0 or 1.
  std::memcpy(&on, value, length < static_cast<int>(sizeof on) ? length : sizeof on);
  on = on != 0;
  net::host::Flag flag;
  if (level == IPPROTO_TCP) {
    if (name != TCP_NODELAY || socket->type != SOCK_STREAM)
      return Fail(WSAENOPROTOOPT);
    if (net::host::SetFlag(socket->fd, net::host::Flag::kNoDelay, on) != 0) {
      SetSocketErrorFromErrno();
      return SOCKET_ERROR;
    }
    return 0;
  }
  switch (name) {
    case SO_BROADCAST: {
      // Kept in the object alone and checked by SendDatagram. The host socket needs no such flag,
      // because a broadcast leaves as separate datagrams to single addresses.
      std::lock_guard lock(socket->mutex);
      if (socket->type != SOCK_DGRAM)
        return Fail(WSAENOPROTOOPT);
      socket->broadcast = on;
      return 0;
    }
    case SO_KEEPALIVE:
      if (socket->type != SOCK_STREAM)
        return Fail(WSAENOPROTOOPT);
      flag = net::host::Flag::kKeepAlive;
      break;
    case SO_REUSEADDR:
      flag = net::host::Flag::kReuseAddress;
      break;
    default:
      return Fail(WSAENOPROTOOPT);
  }
  if (net::host::SetFlag(socket->fd, flag, on) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  return 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  // Options are returned as a whole int, so a smaller buffer is refused even for a yes-or-no
  // option.
  if (!value || !length || *length < static_cast<int>(sizeof(int)))
    return Fail(WSAEFAULT);
  if (level != SOL_SOCKET && level != IPPROTO_TCP)
    return Fail(WSAENOPROTOOPT);
  int result = 0;
  bool on = false;
  if (level == IPPROTO_TCP) {
    if (name != TCP_NODELAY || socket->type != SOCK_STREAM)
      return Fail(WSAENOPROTOOPT);
    net::host::GetFlag(socket->fd, net::host::Flag::kNoDelay, &on);
    result = on;
    std::memcpy(value, &result, sizeof result);
    *length = sizeof result;
    return 0;
  }
  switch (name) {
    case SO_BROADCAST: {
      std::lock_guard lock(socket->mutex);
      result = socket->broadcast;
      break;
    }
    case SO_TYPE:
      result = socket->type;
      break;
    case SO_ERROR:
      // Translated so that the caller can compare it with the WSA constants; the host's own
      // numbers differ.
      result = net::WsaErrorOf(net::host::PendingError(socket->fd));
      break;
    case SO_KEEPALIVE:
      net::host::GetFlag(socket->fd, net::host::Flag::kKeepAlive, &on);
      result = on;
      break;
    case SO_REUSEADDR:
      net::host::GetFlag(socket->fd, net::host::Flag::kReuseAddress, &on);
      result = on;
      break;
    default:
      return Fail(WSAENOPROTOOPT);
  }
  std::memcpy(value, &result, sizeof result);
  *length = sizeof result;
  return 0;
}

int getpeername(SOCKET s, sockaddr* address, int* length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  net::host::Endpoint peer;
  // Whether there is a peer is left to the host, whose refusal becomes the matching WSA error.
  if (net::host::PeerName(socket->fd, &peer) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  return WriteAddress(peer, address, length) ? 0 : SOCKET_ERROR;
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  {
    std::lock_guard lock(socket->mutex);
    // The host would answer for an unbound socket with a zero address and port; Winsock reports
    // WSAEINVAL instead.
    if (!socket->bound)
      return Fail(WSAEINVAL);
  }
  net::host::Endpoint own;
  if (net::host::LocalName(socket->fd, &own) != 0) {
    SetSocketErrorFromErrno();
    return SOCKET_ERROR;
  }
  return WriteAddress(own, address, length) ? 0 : SOCKET_ERROR;
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events) {
  SocketPtr socket = Use(s);
  if (!socket)
    return SOCKET_ERROR;
  // Passing 0 for the events cancels the messages and needs no window.
  if (events != 0 && !window)
    return Fail(WSAEINVAL);
  {
    std::lock_guard lock(socket->mutex);
    // Stays set even when the events are cancelled, so later calls on the socket still do not
    // wait.
    socket->non_blocking = true;
    socket->window = window;
    socket->message = message;
    // Replaces the earlier choice instead of adding to it: asking for FD_READ and later for
    // FD_WRITE leaves FD_WRITE alone. Arming each chosen event anew lets a condition that already
    // holds be reported.
    socket->events = events;
    socket->armed = events;
  }
  net::WakeNotifier();
  return 0;
}

}  // namespace win
