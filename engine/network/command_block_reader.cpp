/*
 * Collects stream bytes in a pending buffer and hands out a block each time the size word at the
 * front is covered. Bytes of an incomplete block stay for the next call. A bad size, or a block
 * the factory finds malformed, sets a flag that nothing here clears.
 */
#include "engine/network/command_block_reader.h"

#include "engine/network/command_block.h"
#include "engine/network/command_block_factory.h"
#include "engine/network/network_log.h"

CommandBlockReader::CommandBlockReader(std::int32_t maximum_block_size)
    : maximum_block_size_(maximum_block_size) {}

bool CommandBlockReader::Append(const std::uint8_t* data,
                                std::size_t length,
                                const Deliver& deliver) {
  if (malformed_)
    return false;
  pending_.insert(pending_.end(), data, data + length);
  std::size_t start = 0;
  while (pending_.size() - start >= 12) {
    const std::uint8_t* header = pending_.data() + start;
    // The size is little-endian: bytes 00 01 00 00 give 256. A set top bit gives a negative size,
    // which the minimum check rejects before the cast to std::size_t.
    const std::int64_t size =
        static_cast<std::int32_t>(header[8] | (header[9] << 8) | (header[10] << 16) |
                                  (static_cast<std::uint32_t>(header[11]) << 24));
    if (size < kMinimumBlockSize || size > maximum_block_size_) {
      NetworkLog(0, "CommandBlockReader - block size %lld outside %d..%d, closing",
                 static_cast<long long>(size), kMinimumBlockSize, maximum_block_size_);
      malformed_ = true;
      pending_.clear();
      return false;
    }
    if (pending_.size() - start < static_cast<std::size_t>(size))
      break;
    BlockCheck check;
    auto block = CommandBlockFactory::Instance().CreateFromBytes(
        header, static_cast<std::int32_t>(size), &check);
    // A dropped type is stepped over like a delivered one, so that `start` lands on the next
    // header.
    start += static_cast<std::size_t>(size);
    if (check == BlockCheck::kMalformed) {
      NetworkLog(0, "CommandBlockReader - malformed block of type %d, closing",
                 static_cast<int>(header[0] | (header[1] << 8)));
      malformed_ = true;
      pending_.clear();
      return false;
    }
    if (block)
      deliver(std::move(block));
    else
      NetworkLog(3, "CommandBlockReader - failed to create command block");
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}
