// The second machine of the socket tests, run with VRNL_MACHINE naming its machine root. Each
// mode does one bounded thing and prints what it saw, one line each:
//   tcp-echo             listens, prints "listening <address> <port>", echoes one connection
//                        back, then prints "peer <address>"
//   udp-receive PORT     binds PORT, prints "ready", prints "from <address> <text>" for the
//                        first datagram
//   udp-broadcast PORT TEXT  broadcasts TEXT to PORT
// Every wait ends after ten seconds, so a test that goes wrong never hangs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net/tests/helper/watchdog.h"
#include "platform/net/winsock.h"

namespace {

using win::testing::Watchdog;

win::sockaddr_in Address(win::u_long address, int port) {
  win::sockaddr_in in{};
  in.sin_family = win::AF_INET;
  in.sin_port = win::htons(static_cast<win::u_short>(port));
  in.sin_addr.s_addr = address;
  return in;
}

int Fail(const char* what) {
  std::printf("failed %s %d\n", what, win::WSAGetLastError());
  return 1;
}

int TcpEcho() {
  win::SOCKET listener = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
  win::sockaddr_in in = Address(win::INADDR_ANY, 0);
  if (win::bind(listener, reinterpret_cast<win::sockaddr*>(&in), sizeof in) != 0 ||
      win::listen(listener, 1) != 0)
    return Fail("listen");
  int length = sizeof in;
  win::getsockname(listener, reinterpret_cast<win::sockaddr*>(&in), &length);
  std::printf("listening %s %d\n", win::inet_ntoa(in.sin_addr), win::ntohs(in.sin_port));
  std::fflush(stdout);
  win::SOCKET connection;
  {
    Watchdog watchdog(listener);
    length = sizeof in;
    connection = win::accept(listener, reinterpret_cast<win::sockaddr*>(&in), &length);
  }
  if (connection == win::INVALID_SOCKET)
    return Fail("accept");
  Watchdog watchdog(connection);
  char buffer[4096];
  int got;
  while ((got = win::recv(connection, buffer, sizeof buffer, 0)) > 0)
    win::send(connection, buffer, got, 0);
  std::printf("peer %s\n", win::inet_ntoa(in.sin_addr));
  win::closesocket(connection);
  win::closesocket(listener);
  return 0;
}

int UdpReceive(int port) {
  win::SOCKET socket = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
  win::sockaddr_in in = Address(win::INADDR_ANY, port);
  if (win::bind(socket, reinterpret_cast<win::sockaddr*>(&in), sizeof in) != 0)
    return Fail("bind");
  std::printf("ready\n");
  std::fflush(stdout);
  Watchdog watchdog(socket);
  char buffer[512] = {};
  int length = sizeof in;
  int got = win::recvfrom(socket, buffer, sizeof buffer - 1, 0,
                          reinterpret_cast<win::sockaddr*>(&in), &length);
  if (got < 0)
    return Fail("recvfrom");
  std::printf("from %s %s\n", win::inet_ntoa(in.sin_addr), buffer);
  return 0;
}

int UdpBroadcast(int port, const char* text) {
  win::SOCKET socket = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
  const int on = 1;
  win::setsockopt(socket, win::SOL_SOCKET, win::SO_BROADCAST, reinterpret_cast<const char*>(&on),
                  sizeof on);
  win::sockaddr_in to = Address(win::INADDR_BROADCAST, port);
  if (win::sendto(socket, text, static_cast<int>(std::strlen(text)), 0,
                  reinterpret_cast<win::sockaddr*>(&to), sizeof to) < 0)
    return Fail("sendto");
  std::printf("sent\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  win::WSADATA data;
  if (win::WSAStartup(win::MAKEWORD(1, 1), &data) != 0)
    return Fail("WSAStartup");
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tcp-echo")
    return TcpEcho();
  if (mode == "udp-receive" && argc == 3)
    return UdpReceive(std::atoi(argv[2]));
  if (mode == "udp-broadcast" && argc == 4)
    return UdpBroadcast(std::atoi(argv[2]), argv[3]);
  std::fprintf(stderr,
               "usage: net_test_peer tcp-echo | udp-receive PORT | udp-broadcast PORT TEXT\n");
  return 2;
}
