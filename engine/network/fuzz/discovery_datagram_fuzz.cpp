// Hands arbitrary bytes to discovery as a received datagram, in a buffer of exactly their length,
// and makes the found machine of each request or reply it accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/network/discovery_datagram.h"
#include "engine/network/ip_machine.h"
#include "engine/network/machine_info_command_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(kBroadcastBufferSize))
    return 0;
  auto* buffer = new std::uint8_t[size];
  if (size > 0)
    std::memcpy(buffer, data, size);
  const ReceivedDatagram datagram = ReadDiscoveryDatagram(buffer, static_cast<std::int32_t>(size));
  if (!datagram.block)
    return 0;
  const MachinePtr machine = IpMachine::FromBlock(*datagram.block, "127.0.0.2");
  return machine->GetName().size() + datagram.block->GetUserName().size() == 1 ? 1 : 0;
}
