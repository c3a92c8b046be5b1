// "implode": LZ77 over hash chains, written with the fixed codes through table-driven bit output.
// Each position takes the longest match its bounded search finds (nearest first, so of equal
// lengths the cheapest distance); each copy then starts earlier where its distance allows, over
// the literals before it and into the copy before those, when that saves bits: the fixed length
// codes make some lengths cost no more than shorter ones. Two-byte copies come from a table of
// each byte pair's latest position. All state lives in the caller's work buffer.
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
constexpr int kPairHashBits = 10;
constexpr int kPairHashSize = 1 << kPairHashBits;
// Two-byte copies reach back this far (their distance has two low bits below the six-bit code).
constexpr int kMaxShortDistance = 64 << kShortCopyLowBits;
constexpr int kPrevSize = kMaxDictionary;
constexpr int kOutputSize = 1024;
// Candidates examined per position, and the match length that ends the search early. Sixteen
// candidates find most of what a deeper search would at little more than the cost of eight.
constexpr int kMaxChain = 16;
constexpr int kNiceLength = 128;
// Matches up to this length put each of their positions into the hash chains; longer ones only
// their last few, which keeps long runs fast at a small cost in ratio.
constexpr int kMaxInsertLength = 64;
constexpr int kTailInsert = 4;
// How far a copy may start earlier than where it was found.
constexpr int kMaxMoveBack = 8;
// Positions parsed before their tokens are written.
constexpr int kSpan = 256;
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
  static_assert(kBlock > kSpan);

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
    for (;;) {
      if (!input_ended_ && end_ - pos_ <= kMaxMatch) {
        Fill();
        continue;
      }
      if (pos_ >= end_) {
        break;
      }
      ParseSpan(std::min(pos_ + kSpan, input_ended_ ? end_ : end_ - kMaxMatch));
    }
    std::uint8_t* out = out_ + out_used_;
    PutBits(kLengthEmits[kEndLength].bits, kLengthEmits[kEndLength].count, &bit_buffer_,
            &bit_count_, &out);
    if (bit_count_ > 0) {
      ++out;
    }
    out_used_ = static_cast<int>(out - out_);
    FlushOutput();
  }

 private:
  struct Match {
    int length = 0;
    int distance = 0;
  };

  // A copy, or with distance 0 that many literals.
  struct Token {
    std::uint16_t length;
    std::uint16_t distance;
  };

  // Appends size (at most 32) bits to buffer, which holds pending (fewer than 8) bits, and moves
  // its whole bytes to out. Writes eight bytes at out.
  static void PutBits(std::uint32_t bits,
                      int size,
                      std::uint64_t* buffer,
                      int* pending,
                      std::uint8_t** out) {
    *buffer |= std::uint64_t{bits} << *pending;
    *pending += size;
    std::memcpy(*out, buffer, sizeof(*buffer));
    *out += *pending >> 3;
    *buffer >>= *pending & ~7;
    *pending &= 7;
  }

  std::uint16_t Position16(int index) const {
    return static_cast<std::uint16_t>(window_start_ + static_cast<std::uint64_t>(index));
  }

  // Parses the positions from pos_ that start before span_end into tokens and writes them.
  void ParseSpan(int span_end) {
    int count = 0;
    int index = pos_;
    while (index < span_end) {
      Match copy = Search(index);
      if (copy.length == 0) {
        if (count != 0 && tokens_[count - 1].distance == 0) {
          ++tokens_[count - 1].length;
        } else {
          tokens_[count++] = {1, 0};
        }
        ++index;
        continue;
      }
      const int found_at = index;
      if (count != 0) {
        const int back = MoveBack(index, &copy, &count);
        index -= back;
        copy.length += back;
      }
      tokens_[count++] = {static_cast<std::uint16_t>(copy.length),
                          static_cast<std::uint16_t>(copy.distance)};
      InsertRange(found_at + 1, index + copy.length);
      index += copy.length;
    }
    Write(count);
    pos_ = index;
  }

  // By how many bytes copy, found at index, starts earlier: over the literals before it, then
  // into the copy before those as far as saves most bits. Shortens or drops the tokens it takes
  // bytes from.
  int MoveBack(int index, const Match* copy, int* count) {
    const int distance = copy->distance;
    if (index - distance < kMaxMoveBack) {
      return 0;
    }
    const std::uint64_t diff =
        Load64(window_ + index - kMaxMoveBack) ^ Load64(window_ + index - kMaxMoveBack - distance);
    const int equal = diff == 0 ? kMaxMoveBack : __builtin_clzll(diff) >> 3;
    const int most = std::min(equal, kMaxMatch - copy->length);
    if (most <= 0) {
      return 0;
    }
    Token* before = &tokens_[*count - 1];
    int back = 0;
    if (before->distance == 0) {
      // A literal costs more bits than one more byte of copy.
      back = std::min<int>(most, before->length);
      before->length = static_cast<std::uint16_t>(before->length - back);
      if (before->length != 0 || --*count == 0) {
        return back;
      }
      before = &tokens_[*count - 1];
    }
    const int reach = std::min<int>(most - back, before->length);
    if (before->distance == 0 || reach <= 0) {
      return back;
    }
    const int before_start = index - back - before->length;
    // What is left of the copy before costs its length's bits plus those of its distance, or
    // below three bytes those of a short copy or of literals.
    const int distance_bits =
        kDistanceCodes[(before->distance - 1) >> dictionary_bits_].length + dictionary_bits_;
    const int short_bits[3] = {0, LiteralBits(before_start, 1),
                               TokenBits(before_start, 2, before->distance)};
    int best_shift = 0;
    int best_bits = TokenBits(before_start, before->length, before->distance) +
                    kLengthEmits[copy->length + back].count;
    for (int shift = 1; shift <= reach; ++shift) {
      const int kept = before->length - shift;
      const int kept_bits =
          kept >= 3 ? kLengthEmits[kept].count + distance_bits : short_bits[std::min(kept, 2)];
      const int bits = kept_bits + kLengthEmits[copy->length + back + shift].count;
      best_shift = bits < best_bits ? shift : best_shift;
      best_bits = std::min(bits, best_bits);
    }
    if (best_shift == 0) {
      return back;
    }
    before->length = static_cast<std::uint16_t>(before->length - best_shift);
    if (before->length == 0) {
      --*count;
    } else if (!IsCopy(before->length, before->distance)) {
      // One or two bytes left that no copy can write: literals, joined to those before.
      before->distance = 0;
      if (*count >= 2 && tokens_[*count - 2].distance == 0) {
        tokens_[*count - 2].length =
            static_cast<std::uint16_t>(tokens_[*count - 2].length + before->length);
        --*count;
      }
    }
    return back + best_shift;
  }

  static bool IsCopy(int length, int distance) {
    return length > kMinMatch || (length == kMinMatch && distance <= kMaxShortDistance);
  }

  // The bits of the length bytes at index as a copy of the given distance, or as literals where
  // no copy of that length can have that distance.
  int TokenBits(int index, int length, int distance) const {
    return IsCopy(length, distance) ? CopyBits(length, distance) : LiteralBits(index, length);
  }

  int LiteralBits(int index, int length) const {
    if (!ascii_) {
      return 9 * length;
    }
    int bits = 0;
    for (int i = 0; i < length; ++i) {
      bits += kAsciiLiteralEmits[window_[index + i]].count;
    }
    return bits;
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
  Match Search(int index) {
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
      FindMatch(index, std::min(available, kMaxMatch), &match);
    }
    if (match.length == 0) {
      const int distance = static_cast<std::uint16_t>(position - pair_candidate);
      if (distance >= 1 && distance <= kMaxShortDistance &&
          Load16(window_ + index - distance) == Load16(window_ + index)) {
        match = {kMinMatch, distance};
      }
    }
    // Short copies can cost more than the literals of ASCII mode; in binary mode they never do.
    if (ascii_ && match.length != 0 && match.length <= 4 &&
        LiteralBits(index, match.length) <= CopyBits(match.length, match.distance)) {
      match = {};
    }
    return match;
  }

  int CopyBits(int length, int distance) const {
    const int low_bits = length == kMinMatch ? kShortCopyLowBits : dictionary_bits_;
    return kLengthEmits[length].count + kDistanceCodes[(distance - 1) >> low_bits].length +
           low_bits;
  }

  void FindMatch(int index, int limit, Match* best_match) {
    const std::uint8_t* current = window_ + index;
    const std::uint32_t hash = Hash3(current);
    const std::uint16_t position = Position16(index);
    std::uint16_t candidate = head_[hash];
    prev_[position & (kPrevSize - 1)] = candidate;
    head_[hash] = position;

    const std::uint32_t first3 = Load32(current) & 0xFFFFFFu;
    int last_distance = 0;
    int best = 2;
    for (int chain = 0; chain < kMaxChain; ++chain) {
      const int distance = static_cast<std::uint16_t>(position - candidate);
      // Distances must grow along a chain and stay in the dictionary; a stale link ends the
      // search.
      if (static_cast<unsigned int>(distance - last_distance - 1) >=
          static_cast<unsigned int>(dictionary_size_ - last_distance)) {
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

  // Writes count tokens from pos_ on, with the bit buffer and output position held in locals.
  void Write(int count) {
    std::uint64_t buffer = bit_buffer_;
    int pending = bit_count_;
    std::uint8_t* out = out_ + out_used_;
    const auto put = [&](std::uint32_t bits, int size) {
      PutBits(bits, size, &buffer, &pending, &out);
      if (out > out_ + kOutputSize - 8) {
        out_used_ = static_cast<int>(out - out_);
        FlushOutput();
        out = out_;
      }
    };
    const std::uint8_t* data = window_ + pos_;
    for (int t = 0; t < count; ++t) {
      const Token token = tokens_[t];
      if (token.distance == 0) {
        for (int i = 0; i < token.length; ++i) {
          if (ascii_) {
            put(kAsciiLiteralEmits[data[i]].bits, kAsciiLiteralEmits[data[i]].count);
          } else {
            put(std::uint32_t{data[i]} << 1, 9);
          }
        }
      } else {
        const Emit length_emit = kLengthEmits[token.length];
        const int low_bits = token.length == kMinMatch ? kShortCopyLowBits : dictionary_bits_;
        const std::uint32_t code_distance = token.distance - 1u;
        const Code high = kDistanceCodes[code_distance >> low_bits];
        const std::uint32_t distance_bits =
            high.bits | ((code_distance & ((1u << low_bits) - 1)) << high.length);
        put(length_emit.bits | (distance_bits << length_emit.count),
            length_emit.count + high.length + low_bits);
      }
      data += token.length;
    }
    bit_buffer_ = buffer;
    bit_count_ = pending;
    out_used_ = static_cast<int>(out - out_);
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
  // The tokens of the span being parsed.
  Token tokens_[kSpan];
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
