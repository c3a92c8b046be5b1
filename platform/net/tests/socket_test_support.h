// What the socket tests share: sockets started for the test, addresses, and the peer program
// that plays a second machine.
#ifndef PLATFORM_NET_TESTS_SOCKET_TEST_SUPPORT_H_
#define PLATFORM_NET_TESTS_SOCKET_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/net/winsock.h"

namespace win::testing {

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  }
  void TearDown() override { WSACleanup(); }
};

inline sockaddr_in Address(const std::string& dotted, int port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<u_short>(port));
  in.sin_addr.s_addr = inet_addr(dotted.c_str());
  return in;
}

inline sockaddr* AsAddress(sockaddr_in* in) {
  return reinterpret_cast<sockaddr*>(in);
}

// The address and port a socket is bound to.
inline sockaddr_in NameOf(SOCKET socket) {
  sockaddr_in in{};
  int length = sizeof in;
  getsockname(socket, AsAddress(&in), &length);
  return in;
}

inline std::string Dotted(const sockaddr_in& in) {
  return inet_ntoa(in.sin_addr);
}

// net_test_peer on another machine root; its lines are read as it prints them.
class PeerProcess {
 public:
  PeerProcess(const std::filesystem::path& root, const std::string& arguments) {
    std::string command =
        "VRNL_MACHINE='" + root.string() + "' " VRNL_BINARY_DIR "/tests/net_test_peer " + arguments;
    pipe_ = ::popen(command.c_str(), "r");
  }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  ~PeerProcess() { Finish(); }

  // The next line, without its end; empty when the peer has ended.
  std::string ReadLine() {
    char line[512];
    if (!pipe_ || !std::fgets(line, sizeof line, pipe_))
      return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }
  // The peer's exit status.
  int Finish() {
    if (!pipe_)
      return -1;
    int status = ::pclose(pipe_);
    pipe_ = nullptr;
    return status;
  }

 private:
  FILE* pipe_ = nullptr;
};

}  // namespace win::testing

#endif  // PLATFORM_NET_TESTS_SOCKET_TEST_SUPPORT_H_
