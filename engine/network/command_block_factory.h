// Rebuilds a received block as the class of its block type.
#ifndef ENGINE_NETWORK_COMMAND_BLOCK_FACTORY_H_
#define ENGINE_NETWORK_COMMAND_BLOCK_FACTORY_H_

#include <cstdint>
#include <memory>

class CommandBlock;

// Why a received buffer gave no block.
enum class BlockCheck {
  kAccepted,
  // A type without a class (0, 4, or outside 1 to 13): dropped, the peer may go on.
  kDropped,
  // Its size word is not its length, or its fields reach outside it: the peer cannot be
  // trusted any further.
  kMalformed,
};

// Makes the block of a received buffer of `length` bytes, taking the buffer over.
using CommandBlockBuilder = CommandBlock* (*)(std::uint8_t* buffer, std::int32_t length);

class CommandBlockFactory {
 public:
  // The process-wide factory.
  static CommandBlockFactory& Instance();
  // Gives received blocks of `type` (1 to 13) the class `builder` makes: the layers above the
  // network register the blocks of their protocols before they talk. Types out of range are
  // ignored.
  static void RegisterBuilder(std::int32_t type, CommandBlockBuilder builder);

  virtual ~CommandBlockFactory() = default;

  // Takes the buffer over in every case (it must come from new[]). Null when the type has no
  // class or the block fails its check; `check`, when given, says which.
  std::unique_ptr<CommandBlock> CreateCommandBlock(std::uint8_t* buffer,
                                                   std::int32_t length,
                                                   BlockCheck* check = nullptr) const;
  // As above, from a copy of `length` bytes.
  std::unique_ptr<CommandBlock> CreateFromBytes(const std::uint8_t* bytes,
                                                std::int32_t length,
                                                BlockCheck* check = nullptr) const;
};

#endif  // ENGINE_NETWORK_COMMAND_BLOCK_FACTORY_H_
