/*
 * Thin wrappers over the host's socket calls that convert an Endpoint to a sockaddr_in on the way
 * in and back on the way out. Open and Accept make each descriptor non-blocking and close-on-exec
 * in the same call that creates it. Nothing here keeps state, waits or retries: a caller sees
 * EAGAIN, EINPROGRESS or EINTR in errno and decides what to do.
 */
#include "platform/net/host_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace win::net::host {
namespace {

sockaddr_in ToHost(Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = endpoint.port;
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Endpoint FromHost(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), address.sin_port};
}

int OptionOf(Flag flag) {
  switch (flag) {
    case Flag::kKeepAlive:
      return SO_KEEPALIVE;
    case Flag::kNoDelay:
      return TCP_NODELAY;
    case Flag::kReuseAddress:
      break;
  }
  return SO_REUSEADDR;
}

// Option numbers are counted per level, so TCP_NODELAY passed with SOL_SOCKET would name a
// different option.
int LevelOf(Flag flag) {
  return flag == Flag::kNoDelay ? IPPROTO_TCP : SOL_SOCKET;
}

}  // namespace

int Open(bool stream) {
  return ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

int Bind(int fd, Endpoint local) {
  sockaddr_in address = ToHost(local);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int Listen(int fd, int backlog) {
  return ::listen(fd, backlog);
}

int Accept(int fd, Endpoint* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // On Linux an accepted descriptor does not inherit the listener's non-blocking mode, so the
  // flags are given again.
  int accepted =
      ::accept4(fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (accepted >= 0)
    *peer = FromHost(address);
  return accepted;
}

int Connect(int fd, Endpoint peer) {
  sockaddr_in address = ToHost(peer);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

ssize_t Send(int fd, const char* data, std::size_t length) {
  // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and by
  // default end the process; now it fails with EPIPE.
  return ::send(fd, data, length, MSG_NOSIGNAL);
}

ssize_t SendTo(int fd, const char* data, std::size_t length, Endpoint peer) {
  sockaddr_in address = ToHost(peer);
  return ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                  sizeof address);
}

ssize_t Receive(int fd, char* data, std::size_t length, bool peek, bool datagram, Endpoint* peer) {
  sockaddr_in address{};
  socklen_t address_length = sizeof address;
  // With MSG_TRUNC a 100-byte datagram read into 40 bytes returns 100, which tells the caller it
  // was cut. On a TCP stream the same flag would discard data, hence the condition.
  const int flags = (peek ? MSG_PEEK : 0) | (datagram ? MSG_TRUNC : 0);
  ssize_t got =
      ::recvfrom(fd, data, length, flags, reinterpret_cast<sockaddr*>(&address), &address_length);
  if (got >= 0 && peer)
    *peer = FromHost(address);
  return got;
}

ssize_t PeekByte(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
}

int PendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a second call returns 0 unless a new error has come up.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : 0;
}

int SetFlag(int fd, Flag flag, bool on) {
  int value = on;
  return ::setsockopt(fd, LevelOf(flag), OptionOf(flag), &value, sizeof value);
}

int GetFlag(int fd, Flag flag, bool* on) {
  int value = 0;
  socklen_t length = sizeof value;
  int result = ::getsockopt(fd, LevelOf(flag), OptionOf(flag), &value, &length);
  *on = value != 0;
  return result;
}

int PeerName(int fd, Endpoint* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // The endpoint is written even on failure, so callers must go by the result.
  int result = ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *peer = FromHost(address);
  return result;
}

int LocalName(int fd, Endpoint* local) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int result = ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  *local = FromHost(address);
  return result;
}

int Shutdown(int fd, int how) {
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  // `how` is used directly as the index and must be 0, 1 or 2.
  return ::shutdown(fd, kHow[how]);
}

}  // namespace win::net::host
