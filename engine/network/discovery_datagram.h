// The datagrams engines find each other with: each is exactly one machine-information block, a
// full request broadcast by the finder and a full reply sent back to it by every engine that
// hears it.
#ifndef ENGINE_NETWORK_DISCOVERY_DATAGRAM_H_
#define ENGINE_NETWORK_DISCOVERY_DATAGRAM_H_

#include <cstdint>
#include <memory>

class MachineInfoCommandBlock;
enum class ExecutorRole;

// The largest datagram the receiving side takes.
inline constexpr std::int32_t kBroadcastBufferSize = 8192;
std::int32_t GetBroadcastBufferSize();

// This machine's request: code 3, this engine's network version, role 0, no key or password.
MachineInfoCommandBlock MakeDiscoveryRequest();
// This machine's reply: code 0, this engine's network version, and role 0 for a destination
// executor, else 1 (also without an executor).
MachineInfoCommandBlock MakeDiscoveryReply(ExecutorRole executor);

// What a received datagram is to discovery.
enum class DatagramCheck {
  kRequest,
  kReply,
  // The bytes make no block: too short, a size word other than their length, fields outside
  // them, or a type without a class.
  kNoBlock,
  // A well-formed block of another protocol.
  kOtherBlock,
  // A machine-information block of another network version, or neither request nor reply.
  kUnexpectedVersion,
};

struct ReceivedDatagram {
  DatagramCheck check;
  // Set for a request or a reply.
  std::unique_ptr<MachineInfoCommandBlock> block;
};

// Reads the `length` bytes received into `buffer` (from new[], taken over in every case).
ReceivedDatagram ReadDiscoveryDatagram(std::uint8_t* buffer, std::int32_t length);

#endif  // ENGINE_NETWORK_DISCOVERY_DATAGRAM_H_
