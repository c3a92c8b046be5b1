// Cuts a received byte stream into command blocks by the size word of each header, and checks
// every block before anyone uses it. A size word outside the blocks the channel can carry, or a
// block whose fields reach outside it, makes the stream malformed: nothing after it can be
// trusted, and the caller closes the connection.
#ifndef ENGINE_NETWORK_COMMAND_BLOCK_READER_H_
#define ENGINE_NETWORK_COMMAND_BLOCK_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CommandBlock;

class CommandBlockReader {
 public:
  // The smallest block any protocol sends.
  static constexpr std::int32_t kMinimumBlockSize = 37;

  using Deliver = std::function<void(std::unique_ptr<CommandBlock> block)>;

  explicit CommandBlockReader(std::int32_t maximum_block_size);

  // Takes in received bytes and delivers each complete, valid block in order; blocks of types
  // without a class are skipped. False once the stream is malformed (and for ever after).
  bool Append(const std::uint8_t* data, std::size_t length, const Deliver& deliver);
  bool IsMalformed() const { return malformed_; }
  // Bytes received but not yet part of a complete block.
  std::size_t GetPendingLength() const { return pending_.size(); }

 private:
  const std::int32_t maximum_block_size_;
  std::vector<std::uint8_t> pending_;
  bool malformed_ = false;
};

#endif  // ENGINE_NETWORK_COMMAND_BLOCK_READER_H_
