// Feeds arbitrary bytes to the reader of a connection's stream, in pieces whose sizes the input
// chooses, and reads every field of each block it accepts.
#include <cstddef>
#include <cstdint>

#include "engine/network/command_block.h"
#include "engine/network/command_block_reader.h"
#include "engine/network/serial_command_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  CommandBlockReader reader(8192);
  std::uint64_t checksum = 0;
  const std::size_t piece = 1 + data[0] % 64;
  for (std::size_t offset = 1; offset < size; offset += piece) {
    const std::size_t length = size - offset < piece ? size - offset : piece;
    reader.Append(data + offset, length, [&checksum](std::unique_ptr<CommandBlock> block) {
      if (auto* serial = dynamic_cast<SerialCommandBlock*>(block.get())) {
        const std::uint8_t* bytes =
            serial->IsRequest() ? serial->GetRequestExtraData() : serial->GetReplyExtraData();
        std::size_t count = serial->IsRequest()
                                ? serial->GetRequestExtraLength()
                                : serial->GetReplyExtraLength() + serial->GetChunkLength();
        for (std::size_t i = 0; i < count; ++i)
          checksum += bytes[i];
      }
    });
  }
  return checksum == 1 ? 1 : 0;
}
