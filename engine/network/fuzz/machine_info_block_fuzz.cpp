// Hands arbitrary bytes to the factory as a received machine-information block (its header made
// to say so) and reads every field of each block it accepts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/network/command_block_factory.h"
#include "engine/network/machine_info_command_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 32 || size > 8192)
    return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  const std::int32_t type = kMachineInfoBlock;
  const std::int32_t length = static_cast<std::int32_t>(size);
  std::memcpy(bytes.data(), &type, sizeof type);
  std::memcpy(bytes.data() + 8, &length, sizeof length);
  auto block = CommandBlockFactory::Instance().CreateFromBytes(bytes.data(), length);
  auto* info = dynamic_cast<MachineInfoCommandBlock*>(block.get());
  if (!info)
    return 0;
  std::size_t total = info->GetSignature().size() + info->GetUserName().size() +
                      info->GetComputerName().size() + info->GetOrganization().size() +
                      info->GetKey().size() + info->GetPassword().size();
  const win::OSVERSIONINFOA version = info->GetVersionInfo();
  total += version.dwBuildNumber;
  return total == 1 ? 1 : 0;
}
