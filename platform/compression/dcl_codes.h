// The fixed prefix codes of the DCL format and the tables built from them at compile time.
//
// A code's bits go into the stream first bit first, bytes filled from their least significant
// bit. Codes are assigned canonically (shorter codes first, then by symbol) and every code bit is
// stored inverted. `bits` below holds a code ready to be OR-ed into a least-significant-first bit
// buffer.
#ifndef PLATFORM_COMPRESSION_DCL_CODES_H_
#define PLATFORM_COMPRESSION_DCL_CODES_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace dcl {

inline constexpr int kHeaderSize = 2;
inline constexpr int kMinMatch = 2;
inline constexpr int kMaxMatch = 518;
// The length that ends a stream (length symbol 15 with all extra bits set).
inline constexpr int kEndLength = 519;
inline constexpr int kMaxDictionaryBits = 6;
inline constexpr int kMaxDictionary = 64 << kMaxDictionaryBits;
// Distances of two-byte copies carry two low bits instead of the dictionary's.
inline constexpr int kShortCopyLowBits = 2;

struct Code {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;
};

// Code lengths of the 256 literal bytes in ASCII mode.
inline constexpr std::array<std::uint8_t, 256> kLiteralLengths = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 0x00
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 0x10
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 0x20
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 0x30
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 0x40
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 0x50
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 0x60
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 0x70
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x80
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0x90
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xA0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xB0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xC0
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // 0xD0
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // 0xE0
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 0xF0
};

// Length symbols: code length, base copy length and number of extra bits (stored as is, least
// significant bit first, after the code).
inline constexpr std::array<std::uint8_t, 16> kLengthCodeLengths = {2, 3, 3, 3, 4, 4, 4, 5,
                                                                    5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<std::uint16_t, 16> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                                              10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<std::uint8_t, 16> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0,
                                                                  1, 2, 3, 4, 5, 6, 7, 8};

// Distance symbols: the high six bits of (distance - 1); the low bits follow the code.
inline constexpr std::array<std::uint8_t, 64> kDistanceCodeLengths = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

inline constexpr int kLiteralMaxBits = 13;
inline constexpr int kLengthMaxBits = 7;
inline constexpr int kDistanceMaxBits = 8;

template <std::size_t N>
constexpr std::array<Code, N> BuildCodes(const std::array<std::uint8_t, N>& lengths) {
  std::array<Code, N> codes{};
  std::uint32_t next = 0;
  for (int length = 1; length <= kLiteralMaxBits; ++length) {
    for (std::size_t symbol = 0; symbol < N; ++symbol) {
      if (lengths[symbol] != length) {
        continue;
      }
      const std::uint32_t inverted = ~next & ((1u << length) - 1);
      std::uint32_t reversed = 0;
      for (int i = 0; i < length; ++i) {
        reversed |= ((inverted >> (length - 1 - i)) & 1u) << i;
      }
      codes[symbol] = {static_cast<std::uint16_t>(reversed), static_cast<std::uint8_t>(length)};
      ++next;
    }
    next <<= 1;
  }
  return codes;
}

inline constexpr std::array<Code, 256> kLiteralCodes = BuildCodes(kLiteralLengths);
inline constexpr std::array<Code, 16> kLengthCodes = BuildCodes(kLengthCodeLengths);
inline constexpr std::array<Code, 64> kDistanceCodes = BuildCodes(kDistanceCodeLengths);

// A decoding table indexed by the next `Bits` bits of the stream: the symbol whose code they
// start with and that code's length.
struct DecodeEntry {
  std::uint8_t symbol = 0;
  std::uint8_t length = 0;
};

template <int Bits, std::size_t N>
constexpr std::array<DecodeEntry, (1u << Bits)> BuildDecodeTable(const std::array<Code, N>& codes) {
  std::array<DecodeEntry, (1u << Bits)> table{};
  for (std::size_t symbol = 0; symbol < N; ++symbol) {
    const Code code = codes[symbol];
    for (std::uint32_t fill = 0; fill < (1u << (Bits - code.length)); ++fill) {
      table[code.bits | (fill << code.length)] = {static_cast<std::uint8_t>(symbol), code.length};
    }
  }
  return table;
}

}  // namespace dcl

#endif  // PLATFORM_COMPRESSION_DCL_CODES_H_
