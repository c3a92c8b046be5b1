// The host's IPv4 sockets, reached through names that do not clash with the Winsock ones (the
// host headers define many of those as macros, so they stay inside host_socket.cpp). Every
// descriptor is non-blocking. Addresses are in host byte order, ports in network byte order;
// failures return -1 with errno set.
#ifndef PLATFORM_NET_HOST_SOCKET_H_
#define PLATFORM_NET_HOST_SOCKET_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace win::net::host {

struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// kNoDelay is TCP's: a small write leaves at once instead of waiting for the last one's
// acknowledgement.
enum class Flag { kKeepAlive, kReuseAddress, kNoDelay };

int Open(bool stream);
int Bind(int fd, Endpoint local);
int Listen(int fd, int backlog);
// A non-blocking descriptor of the accepted connection.
int Accept(int fd, Endpoint* peer);
// -1 with EINPROGRESS while the connection is being made.
int Connect(int fd, Endpoint peer);
ssize_t Send(int fd, const char* data, std::size_t length);
ssize_t SendTo(int fd, const char* data, std::size_t length, Endpoint peer);
// For a datagram, the whole datagram's length even when only `length` bytes were kept.
ssize_t Receive(int fd, char* data, std::size_t length, bool peek, bool datagram, Endpoint* peer);
// 1 when a byte waits, 0 at the end of the stream.
ssize_t PeekByte(int fd);
// The errno value of the socket's pending error, 0 for none.
int PendingError(int fd);
int SetFlag(int fd, Flag flag, bool on);
int GetFlag(int fd, Flag flag, bool* on);
int PeerName(int fd, Endpoint* peer);
int LocalName(int fd, Endpoint* local);
// 0 receive, 1 send, 2 both.
int Shutdown(int fd, int how);

}  // namespace win::net::host

#endif  // PLATFORM_NET_HOST_SOCKET_H_
