// Hands arbitrary bytes to the machine locator as a received datagram, in a buffer of exactly
// their length, and reads the machine of each datagram it accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "deploy/locator/finder/locator_info_command_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192)
    return 0;
  auto* buffer = new std::uint8_t[size];
  if (size > 0)
    std::memcpy(buffer, data, size);
  const locator::LocatorInfoCommandBlock block(buffer, static_cast<std::int32_t>(size));
  if (!block.IsValid())
    return 0;
  const locator::MachineRecord machine = block.GetMachine();
  return machine.GetComputerName().size() + machine.GetUserName().size() +
                     machine.GetOrganization().size() ==
                 1
             ? 1
             : 0;
}
