/*
 * Numbers are taken apart and rebuilt by shifts, so the stored bytes do not depend on the
 * machine's byte order. The two templates must mirror each other.
 */
#include "engine/files/stored_words.h"

#include "engine/storage/storage.h"

namespace {

// The lowest byte goes first: 0x12345678 is written as 78 56 34 12.
template <typename Number>
bool WriteNumber(Storage& storage, Number number) {
  std::uint8_t bytes[sizeof(Number)];
  for (std::size_t i = 0; i < sizeof(Number); ++i)
    bytes[i] = static_cast<std::uint8_t>(number >> (8 * i));
  return storage.Write(bytes, sizeof bytes);
}

template <typename Number>
bool ReadNumber(Storage& storage, Number& number) {
  std::uint8_t bytes[sizeof(Number)];
  // A short read leaves the caller's number unchanged.
  if (storage.Read(bytes, sizeof bytes) != sizeof bytes)
    return false;
  number = 0;
  // Each byte is widened before the shift, because an int could not hold the upper half of a
  // 64-bit size.
  for (std::size_t i = 0; i < sizeof(Number); ++i)
    number |= static_cast<Number>(bytes[i]) << (8 * i);
  return true;
}

}  // namespace

bool WriteStoredWord(Storage& storage, std::uint32_t word) {
  return WriteNumber(storage, word);
}

bool WriteStoredSize(Storage& storage, std::uint64_t size) {
  return WriteNumber(storage, size);
}

bool ReadStoredWord(Storage& storage, std::uint32_t& word) {
  return ReadNumber(storage, word);
}

bool ReadStoredSize(Storage& storage, std::uint64_t& size) {
  return ReadNumber(storage, size);
}
