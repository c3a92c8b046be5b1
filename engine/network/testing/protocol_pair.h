// A loopback pair of connections that the protocols of a test find as their executor's
// connection: the asking end or the serving end, whichever the test last chose.
#ifndef ENGINE_NETWORK_TESTING_PROTOCOL_PAIR_H_
#define ENGINE_NETWORK_TESTING_PROTOCOL_PAIR_H_

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/network/quor_protocol.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/testing/loopback_connection.h"

class ProtocolPair {
 public:
  explicit ProtocolPair(std::int32_t maximum_block_size = 8192)
      : pair_(LoopbackConnection::CreatePair(maximum_block_size)) {
    Current() = pair_.first.get();
    SetExecutorConnectionSource([]() -> Connection* { return Current().load(); });
  }
  ~ProtocolPair() {
    pair_.first.reset();
    pair_.second.reset();
    SetExecutorConnectionSource(nullptr);
    Current() = nullptr;
  }
  ProtocolPair(const ProtocolPair&) = delete;
  ProtocolPair& operator=(const ProtocolPair&) = delete;

  LoopbackConnection& Asking() const { return *pair_.first; }
  LoopbackConnection& Serving() const { return *pair_.second; }
  void UseAsking() const { Current() = pair_.first.get(); }
  void UseServing() const { Current() = pair_.second.get(); }
  // The serving end goes without a word, as a killed peer whose loss the asking end has not
  // noticed yet: the asking end still reads connected, but nothing it sends arrives.
  void DropServing() {
    if (Current() == pair_.second.get())
      Current() = nullptr;
    pair_.second.reset();
  }
  // The bytes of a last reply chunk of `block_type` to `protocol` that carries all of `object`.
  static std::vector<std::uint8_t> Reply(std::int32_t block_type,
                                         const QuorProtocol& protocol,
                                         const std::vector<std::uint8_t>& object) {
    const auto length = static_cast<std::uint32_t>(object.size());
    SerialCommandBlock chunk(block_type, 8192, length, length, 0, 0, 0);
    if (!object.empty())
      std::memcpy(chunk.GetChunk(), object.data(), object.size());
    chunk.SetReplyAddress(protocol.GetReplyAddress());
    chunk.SetMoreFlag(false);
    return std::vector<std::uint8_t>(chunk.GetBuffer(), chunk.GetBuffer() + chunk.GetSize());
  }

 private:
  static std::atomic<Connection*>& Current() {
    static std::atomic<Connection*> current{nullptr};
    return current;
  }

  LoopbackConnection::Pair pair_;
};

#endif  // ENGINE_NETWORK_TESTING_PROTOCOL_PAIR_H_
