// Another engine's status and administrative blocks arrive over the network: any bytes read as a
// status request or reply, a detection block or an administrative notification must be refused or
// give every field from inside the block. The first byte chooses what the rest is read as.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/administrative_command_block.h"
#include "engine/network/status_command_block.h"

namespace {

std::uint32_t Sum(const std::uint8_t* bytes, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; ++i)
    sum += bytes[i];
  return sum;
}

std::uint32_t ReadStatus(const StatusCommandBlock& block) {
  if (!block.IsValid())
    return 0;
  if (block.IsRequest())
    return static_cast<std::uint32_t>(block.GetCode()) +
           Sum(block.GetRequestExtraData(), block.GetRequestExtraLength());
  return static_cast<std::uint32_t>(block.GetMaximum()) +
         static_cast<std::uint32_t>(block.GetMinimum()) +
         static_cast<std::uint32_t>(block.GetPosition()) +
         static_cast<std::uint32_t>(block.GetJoinText().size() + block.GetStatusLabelText().size() +
                                    block.GetStatusText().size()) +
         Sum(block.GetReplyExtraData(), block.GetReplyExtraLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::uint32_t sum = 0;
  switch (data[0] % 3) {
    case 0:
      sum = ReadStatus(StatusCommandBlock(bytes.data(), length, false));
      break;
    case 1: {
      DetectionCommandBlock block(bytes.data(), length, false);
      sum = ReadStatus(block);
      if (block.IsValid())
        sum += static_cast<std::uint32_t>(block.GetTreeKind());
      break;
    }
    default: {
      AdministrativeCommandBlock block(bytes.data(), length, false);
      if (block.IsValid())
        sum = block.GetNotification() + static_cast<std::uint32_t>(block.GetValue());
      break;
    }
  }
  // Keeps the reads.
  if (sum == 0x9E3779B9)
    bytes.push_back(0);
  return 0;
}
