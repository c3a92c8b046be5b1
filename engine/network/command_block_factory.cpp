/*
 * Turns a received buffer into a block object of the class chosen for its type. The size word is
 * checked first, then the type is looked up in fixed cases or in a process-wide table of
 * registered builders, and the finished object must pass its own validity check. A protocol's
 * builders have to be registered before its blocks arrive, or those blocks are dropped.
 */
#include "engine/network/command_block_factory.h"

#include <array>
#include <atomic>
#include <cstring>

#include "engine/network/command_block.h"
#include "engine/network/machine_info_command_block.h"
#include "engine/network/network_settings.h"
#include "engine/network/serial_command_block.h"
#include "engine/network/status_command_block.h"

namespace {

using Builder = CommandBlockBuilder;

constexpr std::int32_t kLastBlockType = kImageListBlock;

// Slots are indexed by the type itself, so slot 0 stays unused. Each starts null, meaning no
// class, and is atomic so that registering and looking up can happen on different threads without
// a lock.
std::array<std::atomic<Builder>, kLastBlockType + 1>& RegisteredBuilders() {
  static std::array<std::atomic<Builder>, kLastBlockType + 1> builders{};
  return builders;
}

template <class Block>
CommandBlock* Build(std::uint8_t* buffer, std::int32_t length) {
  return new Block(buffer, length, true);
}

// The class each received block type is rebuilt as; types without one are dropped.
Builder BuilderOf(std::int32_t type) {
  if (!GetNetworkSettings().AcceptsBlockType(type))
    return nullptr;
  switch (type) {
    case kMachineInfoBlock:
      return Build<MachineInfoCommandBlock>;
    case kPathMapBlock:
    case kShortcutMapBlock:
    case kDocumentTypeListBlock:
    case kFileRegisterMapBlock:
    case kImageListBlock:
      return Build<SerialCommandBlock>;
    case kFavrikMigrationBlock:
      return Build<StatusCommandBlock>;
    case kDetectionBlock:
      return Build<DetectionCommandBlock>;
    // A builder registered for a type that has a case above is stored but not consulted.
    default:
      if (type <= 0 || type > kLastBlockType)
        return nullptr;
      return RegisteredBuilders()[type].load();
  }
}

void Report(BlockCheck* check, BlockCheck value) {
  if (check)
    *check = value;
}

}  // namespace

CommandBlockFactory& CommandBlockFactory::Instance() {
  static CommandBlockFactory factory;
  return factory;
}

void CommandBlockFactory::RegisterBuilder(std::int32_t type, CommandBlockBuilder builder) {
  if (type > 0 && type <= kLastBlockType)
    RegisteredBuilders()[type].store(builder);
}

std::unique_ptr<CommandBlock> CommandBlockFactory::CreateCommandBlock(std::uint8_t* buffer,
                                                                      std::int32_t length,
                                                                      BlockCheck* check) const {
  std::unique_ptr<std::uint8_t[]> owned(buffer);
  if (!buffer || length < kBlockHeaderSize) {
    Report(check, BlockCheck::kMalformed);
    return nullptr;
  }
  // Reads the header in place while `owned` keeps the buffer, so the early returns below free it.
  CommandBlock header(buffer, length, false);
  if (header.GetSize() != length) {
    Report(check, BlockCheck::kMalformed);
    return nullptr;
  }
  Builder builder = BuilderOf(header.GetType());
  if (!builder) {
    Report(check, BlockCheck::kDropped);
    return nullptr;
  }
  // The new block takes the buffer over here, so `owned` must let go of it first or it would be
  // freed twice.
  std::unique_ptr<CommandBlock> block(builder(owned.release(), length));
  if (!block->IsValid()) {
    Report(check, BlockCheck::kMalformed);
    return nullptr;
  }
  Report(check, BlockCheck::kAccepted);
  return block;
}

std::unique_ptr<CommandBlock> CommandBlockFactory::CreateFromBytes(const std::uint8_t* bytes,
                                                                   std::int32_t length,
                                                                   BlockCheck* check) const {
  if (!bytes || length < 0) {
    Report(check, BlockCheck::kMalformed);
    return nullptr;
  }
  // A length of 0 still gives a non-null array, which CreateCommandBlock then rejects as shorter
  // than a header.
  auto* copy = new std::uint8_t[length];
  std::memcpy(copy, bytes, length);
  return CreateCommandBlock(copy, length, check);
}
