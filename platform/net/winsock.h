// Windows Sockets 1.1-shaped calls: IPv4 stream and datagram sockets of the emulated machine.
//
// Every socket of a process belongs to its machine's address (machine_address.h): binding to
// INADDR_ANY, or sending and connecting unbound, uses that address. Peers are reached on the
// loopback network only; any other destination fails with WSAENETUNREACH. A datagram sent to
// INADDR_BROADCAST (which needs SO_BROADCAST) goes to every machine address of this host, so it
// reaches each socket bound to that port on any emulated machine, its sender's own included.
// Host names are the computer names of this host's machines.
//
// Sockets block unless WSAAsyncSelect made them non-blocking. A blocking call ends with
// WSAEINTR when another thread closes the socket. Errors are the WSAE* numbers, read with
// WSAGetLastError (the thread's last error).
#ifndef PLATFORM_NET_WINSOCK_H_
#define PLATFORM_NET_WINSOCK_H_

#include <cstdint>

#include "platform/win/types.h"

namespace win {

using SOCKET = UINT_PTR;
using u_char = std::uint8_t;
using u_short = std::uint16_t;
using u_long = std::uint32_t;

inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET = 2;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;

inline constexpr u_long INADDR_ANY = 0x00000000;
inline constexpr u_long INADDR_LOOPBACK = 0x7F000001;
inline constexpr u_long INADDR_BROADCAST = 0xFFFFFFFF;
inline constexpr u_long INADDR_NONE = 0xFFFFFFFF;

inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_KEEPALIVE = 0x0008;
inline constexpr int SO_BROADCAST = 0x0020;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int SO_TYPE = 0x1008;
// Level IPPROTO_TCP.
inline constexpr int TCP_NODELAY = 0x0001;

inline constexpr int MSG_PEEK = 0x2;

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// WSAAsyncSelect events; a notification carries the socket in wParam and
// WSAMAKESELECTREPLY(event, error) in lParam.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

constexpr LPARAM WSAMAKESELECTREPLY(long event, int error) {
  return static_cast<LPARAM>((static_cast<DWORD>(error) << 16) | (event & 0xFFFF));
}
constexpr WORD WSAGETSELECTEVENT(LPARAM lparam) {
  return static_cast<WORD>(lparam & 0xFFFF);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lparam) {
  return static_cast<WORD>((lparam >> 16) & 0xFFFF);
}

inline constexpr int WSABASEERR = 10000;
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSANO_DATA = 11004;

struct in_addr {
  u_long s_addr;  // network byte order
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

// Versions 1.1 to 2.2 are accepted; below 1.1 gives WSAVERNOTSUPPORTED. Every successful call
// needs one WSACleanup; until the first one, other calls fail with WSANOTINITIALISED.
int WSAStartup(WORD version_requested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int connect(SOCKET s, const sockaddr* address, int length);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* data, int length, int flags);
// A datagram longer than `length` is cut and fails with WSAEMSGSIZE.
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int to_length);
int recvfrom(SOCKET s, char* data, int length, int flags, sockaddr* from, int* from_length);
int shutdown(SOCKET s, int how);
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);
int getpeername(SOCKET s, sockaddr* address, int* length);
int getsockname(SOCKET s, sockaddr* address, int* length);

// A dotted address or the computer name of one of this host's machines (case ignored);
// "localhost" is 127.0.0.1. The result belongs to the calling thread until its next call.
hostent* gethostbyname(const char* name);
int gethostname(char* name, int length);
u_long inet_addr(const char* text);
// The result belongs to the calling thread until its next call.
char* inet_ntoa(in_addr address);

u_short htons(u_short value);
u_short ntohs(u_short value);
u_long htonl(u_long value);
u_long ntohl(u_long value);

// From now on the events in `events` (FD_*) are posted to `window` as `message`, and the socket
// no longer blocks. Events 0 stops the notifications. Each notification comes once until the
// call it waits for: FD_READ until the next recv or recvfrom, FD_ACCEPT until the next accept,
// FD_WRITE until a send fails with WSAEWOULDBLOCK; FD_CONNECT and FD_CLOSE once. A socket made
// by accept notifies as its listener did.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);

}  // namespace win

#endif  // PLATFORM_NET_WINSOCK_H_
