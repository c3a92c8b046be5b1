// A peer of the tests' own that speaks the engines' wire form over a plain TCP socket: it builds
// the destination's connection request byte by byte, and connects, sends and listens with
// bounded waits, so that a test sees exactly what a source answers, and when.
#ifndef TOOLS_KYVENGINE_TESTS_RAW_PEER_H_
#define TOOLS_KYVENGINE_TESTS_RAW_PEER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kyvengine_testing {

// The network version of an engine whose "NetworkVersion" option is 0.
inline constexpr std::uint32_t kEngineNetworkVersion = 12294;

// A connection request (block type 1, request code 3) from a destination: user "Ann" on
// "RAW-PC", of `version`; with `password`, these bytes as the enciphered password (8 key bytes
// and a DES form as long as the bytes), which no engine's password deciphers to.
inline std::vector<std::uint8_t> ConnectionRequest(std::uint32_t version,
                                                   const std::vector<std::uint8_t>& password = {}) {
  const std::string signature = "QUOR - Talvora Systems";
  const std::string user = "Ann";
  const std::string computer = "RAW-PC";
  const std::vector<std::uint8_t> key =
      password.empty() ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(8, 0x5A);
  const std::size_t size =
      signature.size() + user.size() + computer.size() + key.size() + password.size() + 223;
  std::vector<std::uint8_t> block(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(&block[at], &value, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t value) { std::memcpy(&block[at], &value, 2); };
  put32(0, 1);  // machine information
  put32(4, 0);  // request
  put32(8, static_cast<std::uint32_t>(size));
  put32(28, version);
  put16(32, 3);
  put32(36, version);
  put32(40, 148);  // OSVERSIONINFOA: its size, then 5.1 build 2600 on the NT platform
  put32(44, 5);
  put32(48, 1);
  put32(52, 2600);
  put32(56, 2);
  put32(188, 0);  // asking
  put32(192, 184);
  std::size_t at = 0;
  auto text = [&](const std::string& value) {
    const std::size_t offset = at;
    std::memcpy(&block[216 + at], value.data(), value.size());
    at += value.size() + 1;
    return static_cast<std::uint16_t>(offset);
  };
  put16(196, text(signature));
  put16(198, text(user));
  put16(200, text(computer));
  put16(202, text(std::string()));
  put32(204, static_cast<std::uint32_t>(password.size()));
  put32(208, static_cast<std::uint32_t>(password.size()));
  put16(212, static_cast<std::uint16_t>(at));
  std::copy(password.begin(), password.end(), block.begin() + 216 + at);
  at += password.size();
  put16(214, static_cast<std::uint16_t>(at));
  std::copy(key.begin(), key.end(), block.begin() + 216 + at);
  return block;
}

class RawPeer {
 public:
  RawPeer() = default;
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer() { Close(); }

  // Connects to `address`:`port`, again while the port refuses, for `limit` at most.
  bool Connect(const std::string& address, int port, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    do {
      Close();
      socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
      if (errno != ECONNREFUSED)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    Close();
    return false;
  }

  bool Send(const std::vector<std::uint8_t>& bytes) {
    return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Reads until the peer closes the connection or `limit` passed; true when it closed. The bytes
  // that came meanwhile are added to Received().
  bool ClosedWithin(std::chrono::milliseconds limit) {
    return ReadUntil(limit, [] { return false; });
  }
  // Reads until `count` bytes came in all, the peer closed or `limit` passed; whether they came.
  bool ReceiveAtLeast(std::size_t count, std::chrono::milliseconds limit) {
    ReadUntil(limit, [&] { return received_.size() >= count; });
    return received_.size() >= count;
  }
  const std::vector<std::uint8_t>& Received() const { return received_; }

  void Close() {
    if (socket_ >= 0)
      ::close(socket_);
    socket_ = -1;
  }

 private:
  template <class Done>
  bool ReadUntil(std::chrono::milliseconds limit, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      pollfd ready{socket_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
        return false;
      std::uint8_t buffer[4096];
      const ssize_t read = ::recv(socket_, buffer, sizeof buffer, 0);
      if (read <= 0)
        return true;
      received_.insert(received_.end(), buffer, buffer + read);
    }
    return false;
  }

  int socket_ = -1;
  std::vector<std::uint8_t> received_;
};

// A source's acceptance (block type 1, reply code 0) of `version`: user "Ann" on "RAW-SOURCE".
inline std::vector<std::uint8_t> AcceptanceReply(std::uint32_t version) {
  const std::string signature = "QUOR - Talvora Systems";
  const std::string user = "Ann";
  const std::string computer = "RAW-SOURCE";
  const std::size_t size = signature.size() + user.size() + computer.size() + 211;
  std::vector<std::uint8_t> block(size, 0);
  auto put32 = [&](std::size_t at, std::uint32_t value) { std::memcpy(&block[at], &value, 4); };
  auto put16 = [&](std::size_t at, std::uint16_t value) { std::memcpy(&block[at], &value, 2); };
  put32(0, 1);  // machine information
  put32(4, 1);  // reply
  put32(8, static_cast<std::uint32_t>(size));
  put32(28, version);
  put32(36, version);
  put32(40, 148);
  put32(44, 5);
  put32(48, 1);
  put32(52, 2600);
  put32(56, 2);
  put32(188, 1);  // serving
  put32(192, 172);
  std::size_t at = 0;
  auto text = [&](const std::string& value) {
    const std::size_t offset = at;
    std::memcpy(&block[204 + at], value.data(), value.size());
    at += value.size() + 1;
    return static_cast<std::uint16_t>(offset);
  };
  put16(196, text(signature));
  put16(198, text(user));
  put16(200, text(computer));
  put16(202, text(std::string()));
  return block;
}

// A listening socket on `address`:`port`: a source that never answers, or that accepts one
// destination and then never answers again.
class SilentSource {
 public:
  SilentSource(const std::string& address, int port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    listening_ = ::bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
                 ::listen(listener_, 5) == 0;
  }
  SilentSource(const SilentSource&) = delete;
  SilentSource& operator=(const SilentSource&) = delete;
  ~SilentSource() {
    if (accepted_ >= 0)
      ::close(accepted_);
    ::close(listener_);
  }

  // Connections complete in the listening queue, and are never accepted or answered.
  bool IsListening() const { return listening_; }

  // Accepts one destination within `limit`, reads its connection request and accepts it with
  // `reply`; then the connection is kept and never answered again. False when no request came.
  bool AcceptHandshake(const std::vector<std::uint8_t>& reply, std::chrono::milliseconds limit) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0)
      return false;
    accepted_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::vector<std::uint8_t> request;
    while (request.size() < 12 || request.size() < Size(request)) {
      pollfd readable{accepted_, POLLIN, 0};
      std::uint8_t buffer[4096];
      if (::poll(&readable, 1, static_cast<int>(limit.count())) <= 0)
        return false;
      const ssize_t read = ::recv(accepted_, buffer, sizeof buffer, 0);
      if (read <= 0)
        return false;
      request.insert(request.end(), buffer, buffer + read);
    }
    // The reply goes to the request's subscriber (header word 6).
    std::vector<std::uint8_t> addressed = reply;
    std::memcpy(&addressed[24], &request[24], 4);
    return ::send(accepted_, addressed.data(), addressed.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(addressed.size());
  }

  // Reads and drops what the accepted destination sends until it closes the connection or
  // `limit` passed; true when it closed.
  bool ClosedWithin(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{accepted_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
        return false;
      std::uint8_t buffer[4096];
      if (::recv(accepted_, buffer, sizeof buffer, 0) <= 0)
        return true;
    }
  }

 private:
  static std::size_t Size(const std::vector<std::uint8_t>& block) {
    std::uint32_t size = 0;
    std::memcpy(&size, &block[8], sizeof size);
    return size;
  }

  int listener_ = -1;
  int accepted_ = -1;
  bool listening_ = false;
};

}  // namespace kyvengine_testing

#endif  // TOOLS_KYVENGINE_TESTS_RAW_PEER_H_
