// "implode": LZ77 over hash chains with a bounded search and one step of lazy matching, written
// with the fixed codes through table-driven bit output. Two-byte copies come from a table of each
// byte pair's latest position. All state lives in the caller's work buffer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/compression/dcl.h"
#include "platform/compression/dcl_codes.h"

namespace dcl {
namespace {

constexpr int kHashBits = 13;
constexpr int kHashSize = 1 << kHashBits;
constexpr int kPairHashBits = 11;
constexpr int kPairHashSize = 1 << kPairHashBits;
// Two-byte copies reach back this far (their distance has two low bits below the six-bit code).
constexpr int kMaxShortDistance = 64 << kShortCopyLowBits;
constexpr int kPrevSize = kMaxDictionary;
constexpr int kOutputSize = 1024;
// Candidates examined per position, and the match length that ends the search early.
constexpr int kMaxChain = 8;
constexpr int kNiceLength = 128;
// A match at least this long is taken without looking at the next position; a match that long
// there shortens the search at the next position.
constexpr int kLazyLength = 8;
constexpr int kGoodLength = 4;
// Matches up to this length put each of their positions into the hash chains; longer ones only
// their last few, which keeps long runs fast at a small cost in ratio.
constexpr int kMaxInsertLength = 64;
constexpr int kTailInsert = 4;
// Bytes readable past the end of the data for word-wide hashing and comparing.
constexpr int kReadSlack = 8;

// One code written as a single bit-buffer entry: value and number of bits.
struct Emit {
  std::uint32_t bits = 0;
  std::uint8_t count = 0;
};

// "1" + length code + extra bits, for every copy length up to the end code.
constexpr std::array<Emit, kEndLength + 1> BuildLengthEmits() {
  std::array<Emit, kEndLength + 1> emits{};
  for (int symbol = 0; symbol < 16; ++symbol) {
    const Code code = kLengthCodes[symbol];
    const int extra_bits = kLengthExtraBits[symbol];
    for (int extra = 0; extra < (1 << extra_bits); ++extra) {
      const int length = kLengthBase[symbol] + extra;
      emits[length] = {1u | (std::uint32_t{code.bits} << 1) |
                           (static_cast<std::uint32_t>(extra) << (1 + code.length)),
                       static_cast<std::uint8_t>(1 + code.length + extra_bits)};
    }
  }
  return emits;
}

// "0" + literal, per byte, in ASCII mode (binary mode writes "0" + the byte's eight bits).
constexpr std::array<Emit, 256> BuildAsciiLiteralEmits() {
  std::array<Emit, 256> emits{};
  for (int byte = 0; byte < 256; ++byte) {
    const Code code = kLiteralCodes[byte];
    emits[byte] = {std::uint32_t{code.bits} << 1, static_cast<std::uint8_t>(1 + code.length)};
  }
  return emits;
}

constexpr std::array<Emit, kEndLength + 1> kLengthEmits = BuildLengthEmits();
constexpr std::array<Emit, 256> kAsciiLiteralEmits = BuildAsciiLiteralEmits();

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

inline std::uint32_t Hash3(const std::uint8_t* p) {
  return ((Load32(p) & 0xFFFFFFu) * 2654435761u) >> (32 - kHashBits);
}

inline std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

inline std::uint32_t Hash2(const std::uint8_t* p) {
  return (Load16(p) * 2654435761u) >> (32 - kPairHashBits);
}

// Number of equal bytes at a and b, at most limit. Reads may run up to seven bytes past limit.
inline int MatchLength(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int length = 0;
  while (length < limit) {
    const std::uint64_t diff = Load64(a + length) ^ Load64(b + length);
    if (diff != 0) {
      length += __builtin_ctzll(diff) >> 3;
      return std::min(length, limit);
    }
    length += 8;
  }
  return limit;
}

class Imploder {
 public:
  // The window holds the dictionary behind the current position, a block of new input and the
  // look-ahead of the longest match. Its size is what the work buffer leaves after the tables.
  static constexpr int kCapacity = 6528 - kReadSlack;
  static constexpr int kBlock = kCapacity - kMaxDictionary - kMaxMatch;
  static_assert(kBlock > 0);

  Imploder(DclReadFunction read,
           DclWriteFunction write,
           void* param,
           bool ascii,
           int dictionary_bits)
      : read_(read),
        write_(write),
        param_(param),
        ascii_(ascii),
        dictionary_bits_(dictionary_bits),
        dictionary_size_(64 << dictionary_bits) {
    std::memset(head_, 0, sizeof(head_));
    std::memset(prev_, 0, sizeof(prev_));
    std::memset(pair_head_, 0, sizeof(pair_head_));
    std::memset(window_, 0, sizeof(window_));
    out_[0] = ascii ? 1 : 0;
    out_[1] = static_cast<std::uint8_t>(dictionary_bits);
    out_used_ = kHeaderSize;
  }

  void Run() {
    Match current;
    bool searched = false;
    for (;;) {
      // One byte more than the longest match: the lazy step looks one position ahead.
      if (!input_ended_ && end_ - pos_ <= kMaxMatch) {
        Fill();
        continue;
      }
      if (pos_ >= end_) {
        break;
      }
      if (!searched) {
        current = Search(pos_, kMaxChain);
      }
      searched = false;
      if (current.length == 0) {
        PutLiteral(window_[pos_]);
        ++pos_;
        continue;
      }
      int inserted_to = pos_ + 1;
      if (current.length > kMinMatch && current.length < kLazyLength && pos_ + 1 < end_) {
        const Match next =
            Search(pos_ + 1, current.length >= kGoodLength ? kMaxChain / 4 : kMaxChain);
        inserted_to = pos_ + 2;
        if (next.length != 0 && Gain(next, pos_ + 1) > Gain(current, pos_)) {
          PutLiteral(window_[pos_]);
          ++pos_;
          current = next;
          searched = true;
          continue;
        }
      }
      PutCopy(current.length, current.distance);
      InsertRange(inserted_to, pos_ + current.length);
      pos_ += current.length;
    }
    Put(kLengthEmits[kEndLength].bits, kLengthEmits[kEndLength].count);
    FlushBits();
    FlushOutput();
  }

 private:
  struct Match {
    int length = 0;
    int distance = 0;
  };

  std::uint16_t Position16(int index) const {
    return static_cast<std::uint16_t>(window_start_ + static_cast<std::uint64_t>(index));
  }

  void Insert(int index) {
    const std::uint32_t hash = Hash3(window_ + index);
    const std::uint16_t position = Position16(index);
    prev_[position & (kPrevSize - 1)] = head_[hash];
    head_[hash] = position;
    pair_head_[Hash2(window_ + index)] = position;
  }

  // The best copy at index that costs fewer bits than its bytes as literals, or length 0. Puts
  // index into the hash tables.
  Match Search(int index, int max_chain) {
    const int available = end_ - index;
    Match match;
    if (available < kMinMatch) {
      return match;
    }
    const std::uint16_t position = Position16(index);
    const std::uint32_t pair_hash = Hash2(window_ + index);
    const std::uint16_t pair_candidate = pair_head_[pair_hash];
    pair_head_[pair_hash] = position;
    if (available >= 3) {
      FindMatch(index, std::min(available, kMaxMatch), max_chain, &match);
    }
    if (match.length == 0) {
      const int distance = static_cast<std::uint16_t>(position - pair_candidate);
      if (distance >= 1 && distance <= std::min(kMaxShortDistance, dictionary_size_) &&
          Load16(window_ + index - distance) == Load16(window_ + index)) {
        match = {kMinMatch, distance};
      }
    }
    if (match.length != 0 && match.length <= 4 && Gain(match, index) <= 0) {
      match = {};
    }
    return match;
  }

  // Bits saved by writing match at index instead of its bytes as literals.
  int Gain(const Match& match, int index) const {
    int literal_bits = 9 * match.length;
    if (ascii_) {
      literal_bits = 0;
      for (int i = 0; i < match.length; ++i) {
        literal_bits += kAsciiLiteralEmits[window_[index + i]].count;
      }
    }
    return literal_bits - CopyBits(match.length, match.distance);
  }

  int CopyBits(int length, int distance) const {
    const int low_bits = length == kMinMatch ? kShortCopyLowBits : dictionary_bits_;
    return kLengthEmits[length].count + kDistanceCodes[(distance - 1) >> low_bits].length +
           low_bits;
  }

  void FindMatch(int index, int limit, int max_chain, Match* best_match) {
    const std::uint8_t* current = window_ + index;
    const std::uint32_t hash = Hash3(current);
    const std::uint16_t position = Position16(index);
    std::uint16_t candidate = head_[hash];
    prev_[position & (kPrevSize - 1)] = candidate;
    head_[hash] = position;

    const std::uint32_t first3 = Load32(current) & 0xFFFFFFu;
    int last_distance = 0;
    int best = 2;
    for (int chain = 0; chain < max_chain; ++chain) {
      const int distance = static_cast<std::uint16_t>(position - candidate);
      // Distances must grow along a chain; a stale link ends the search.
      if (distance <= last_distance || distance > dictionary_size_) {
        break;
      }
      last_distance = distance;
      const std::uint8_t* match = current - distance;
      // Distances grow along the chain, so the first match of a length has its cheapest code.
      if (match[best] == current[best] && (Load32(match) & 0xFFFFFFu) == first3) {
        const int length = MatchLength(match + 3, current + 3, limit - 3) + 3;
        if (length > best) {
          best = length;
          *best_match = {length, distance};
          if (length >= std::min(limit, kNiceLength)) {
            break;
          }
        }
      }
      candidate = prev_[candidate & (kPrevSize - 1)];
    }
  }

  // Puts the positions from..to-1 covered by a copy into the hash tables.
  void InsertRange(int from, int to) {
    const int last = std::min(to, end_ - 2);
    if (to - from > kMaxInsertLength) {
      from = std::max(from, last - kTailInsert);
    }
    for (int index = from; index < last; ++index) {
      Insert(index);
    }
  }

  void PutLiteral(std::uint8_t byte) {
    if (ascii_) {
      Put(kAsciiLiteralEmits[byte].bits, kAsciiLiteralEmits[byte].count);
    } else {
      Put(std::uint32_t{byte} << 1, 9);
    }
  }

  void PutCopy(int length, int distance) {
    const Emit length_emit = kLengthEmits[length];
    const int low_bits = length == kMinMatch ? kShortCopyLowBits : dictionary_bits_;
    const std::uint32_t code_distance = static_cast<std::uint32_t>(distance - 1);
    const Code high = kDistanceCodes[code_distance >> low_bits];
    const std::uint32_t distance_bits =
        high.bits | ((code_distance & ((1u << low_bits) - 1)) << high.length);
    Put(length_emit.bits | (distance_bits << length_emit.count),
        length_emit.count + high.length + low_bits);
  }

  // Appends count (at most 32) bits; whole 32-bit words go to the output buffer.
  void Put(std::uint32_t bits, int count) {
    bit_buffer_ |= std::uint64_t{bits} << bit_count_;
    bit_count_ += count;
    if (bit_count_ >= 32) {
      const std::uint32_t word = static_cast<std::uint32_t>(bit_buffer_);
      std::memcpy(out_ + out_used_, &word, sizeof(word));
      out_used_ += 4;
      bit_buffer_ >>= 32;
      bit_count_ -= 32;
      if (out_used_ > kOutputSize - 4) {
        FlushOutput();
      }
    }
  }

  void FlushBits() {
    while (bit_count_ > 0) {
      out_[out_used_++] = static_cast<std::uint8_t>(bit_buffer_);
      bit_buffer_ >>= 8;
      bit_count_ -= 8;
    }
    bit_count_ = 0;
  }

  void FlushOutput() {
    if (out_used_ == 0) {
      return;
    }
    unsigned int size = static_cast<unsigned int>(out_used_);
    write_(reinterpret_cast<char*>(out_), &size, param_);
    out_used_ = 0;
  }

  // Reads more input behind the data, first dropping what lies beyond the dictionary when the
  // window is full.
  void Fill() {
    if (end_ == kCapacity) {
      const int keep_from = pos_ - kMaxDictionary;
      std::memmove(window_, window_ + keep_from, static_cast<std::size_t>(end_ - keep_from));
      pos_ -= keep_from;
      end_ -= keep_from;
      window_start_ += static_cast<std::uint64_t>(keep_from);
    }
    unsigned int size = static_cast<unsigned int>(kCapacity - end_);
    const unsigned int got = read_(reinterpret_cast<char*>(window_ + end_), &size, param_);
    if (got == 0) {
      input_ended_ = true;
      return;
    }
    end_ += static_cast<int>(std::min(got, static_cast<unsigned int>(kCapacity - end_)));
  }

  DclReadFunction read_;
  DclWriteFunction write_;
  void* param_;
  const bool ascii_;
  const int dictionary_bits_;
  const int dictionary_size_;

  std::uint64_t window_start_ = 0;  // Stream position of window_[0].
  int pos_ = 0;
  int end_ = 0;
  bool input_ended_ = false;

  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
  int out_used_ = 0;

  // Stream positions modulo 2^16 of each hash's latest position and of each position's
  // predecessor with the same hash.
  std::uint16_t head_[kHashSize];
  std::uint16_t prev_[kPrevSize];
  // Stream position modulo 2^16 of each byte pair's latest position.
  std::uint16_t pair_head_[kPairHashSize];
  std::uint8_t out_[kOutputSize];
  std::uint8_t window_[kCapacity + kReadSlack];
};

static_assert(sizeof(Imploder) + alignof(Imploder) <= kDclImplodeWorkSize);

int DictionaryBits(unsigned int size) {
  switch (size) {
    case 1024:
      return 4;
    case 2048:
      return 5;
    case 4096:
      return 6;
    default:
      return 0;
  }
}

}  // namespace
}  // namespace dcl

extern "C" unsigned int implode(DclReadFunction read,
                                DclWriteFunction write,
                                char* work_buffer,
                                void* param,
                                unsigned int* type,
                                unsigned int* dictionary_size) {
  if (read == nullptr || write == nullptr || work_buffer == nullptr || type == nullptr ||
      dictionary_size == nullptr) {
    return kDclAbort;
  }
  if (*type != kDclBinary && *type != kDclAscii) {
    return kDclInvalidMode;
  }
  const int dictionary_bits = dcl::DictionaryBits(*dictionary_size);
  if (dictionary_bits == 0) {
    return kDclInvalidDictionarySize;
  }
  void* place = work_buffer;
  std::size_t space = kDclImplodeWorkSize;
  place = std::align(alignof(dcl::Imploder), sizeof(dcl::Imploder), place, space);
  auto* imploder =
      new (place) dcl::Imploder(read, write, param, *type == kDclAscii, dictionary_bits);
  imploder->Run();
  imploder->~Imploder();
  return kDclOk;
}
