/*
 * Holds the bytes of a message, owned or borrowed, and reads and writes their fields. Header
 * accessors and derived blocks go through the same four field functions, which check bounds with
 * Contains, so a truncated block gives zeros instead of reading past its end.
 */
#include "engine/network/command_block.h"

#include <cstring>

#include "engine/network/callback_address.h"

// A null buffer forces the length to 0 and drops ownership, whatever the caller passed.
CommandBlock::CommandBlock(std::uint8_t* buffer, std::int32_t length, bool owner)
    : buffer_(buffer), length_(buffer ? length : 0), owner_(owner && buffer) {
  if (owner_)
    storage_.reset(buffer);
}

// The buffer is allocated first and then handed to storage_, which relies on buffer_ being
// declared before it. A negative size counts as 0.
CommandBlock::CommandBlock(std::int32_t size)
    : buffer_(new std::uint8_t[size > 0 ? size : 0]()),
      length_(size > 0 ? size : 0),
      owner_(true),
      storage_(buffer_) {
  SetSize(length_);
}

CommandBlock::CommandBlock(const CommandBlock& other) {
  CopyFrom(other);
}

CommandBlock& CommandBlock::operator=(const CommandBlock& other) {
  if (this != &other) {
    storage_.reset();
    CopyFrom(other);
  }
  return *this;
}

CommandBlock::~CommandBlock() = default;

// Expects storage_ to hold nothing still needed. In the borrowed case both blocks point at the
// same bytes, so a write through one shows in the other and the buffer must outlive both.
void CommandBlock::CopyFrom(const CommandBlock& other) {
  length_ = other.length_;
  owner_ = other.owner_;
  if (owner_) {
    storage_.reset(new std::uint8_t[length_]);
    std::memcpy(storage_.get(), other.buffer_, length_);
    buffer_ = storage_.get();
  } else {
    buffer_ = other.buffer_;
  }
}

bool CommandBlock::IsValid() const {
  return buffer_ != nullptr;
}

void CommandBlock::Dump(Log*, const std::string&) const {}

void CommandBlock::SetReplyAddress(const CallbackAddress& address) {
  SetWord(6, address.GetSubscriberId());
}

CallbackAddress CommandBlock::GetAddress() const {
  return CallbackAddress(GetType(), GetSubscriberId());
}

bool CommandBlock::Contains(std::int64_t offset, std::int64_t length) const {
  // The sum is done in 64 bits, so an offset near the 32-bit limit cannot wrap around and pass.
  return buffer_ && offset >= 0 && length >= 0 && offset + length <= length_;
}

std::uint32_t CommandBlock::ReadUInt32(std::int32_t offset) const {
  if (!Contains(offset, 4))
    return 0;
  const std::uint8_t* p = buffer_ + offset;
  // Assembled byte by byte, so the result does not depend on the processor's byte order: 2B 00 00
  // 00 gives 43. The top byte is made unsigned before its shift to keep it out of a signed int's
  // sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t CommandBlock::ReadUInt16(std::int32_t offset) const {
  if (!Contains(offset, 2))
    return 0;
  return static_cast<std::uint16_t>(buffer_[offset] | (buffer_[offset + 1] << 8));
}

void CommandBlock::WriteUInt32(std::int32_t offset, std::uint32_t value) {
  if (!Contains(offset, 4))
    return;
  for (int i = 0; i < 4; ++i)
    buffer_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void CommandBlock::WriteUInt16(std::int32_t offset, std::uint16_t value) {
  if (!Contains(offset, 2))
    return;
  buffer_[offset] = static_cast<std::uint8_t>(value);
  buffer_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
