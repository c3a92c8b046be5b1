// "explode": table-driven decoding of the DCL format into a sliding window kept in the caller's
// work buffer. A stream that is truncated or refers to data before its start ends with
// kDclBadData; every read and write stays inside the work buffer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/compression/dcl.h"
#include "platform/compression/dcl_codes.h"

namespace dcl {
namespace {

constexpr auto kLiteralTable = BuildDecodeTable<kLiteralMaxBits>(kLiteralCodes);
constexpr auto kLengthTable = BuildDecodeTable<kLengthMaxBits>(kLengthCodes);
constexpr auto kDistanceTable = BuildDecodeTable<kDistanceMaxBits>(kDistanceCodes);

constexpr int kInputSize = 2048;
// Output is handed to the write function in blocks of at least this size.
constexpr int kChunk = 5632;
// A copy may start just before the chunk's end and run kMaxMatch bytes on, plus the word-wide
// copy's overrun.
constexpr int kCopySlack = kMaxMatch + 8;
// The longest token: flag, length code and extra bits, distance code and low bits.
constexpr int kMaxTokenBits = 1 + 7 + 8 + 8 + 6;

class Exploder {
 public:
  Exploder(DclReadFunction read, DclWriteFunction write, void* param)
      : read_(read), write_(write), param_(param) {}

  unsigned int Run() {
    Refill();
    if (bit_count_ < 16) {
      return kDclBadData;
    }
    const unsigned int type = Take(8);
    const unsigned int dictionary_bits = Take(8);
    if (type > kDclAscii) {
      return kDclInvalidMode;
    }
    if (dictionary_bits < 4 || dictionary_bits > kMaxDictionaryBits) {
      return kDclInvalidDictionarySize;
    }
    const unsigned int result = type == kDclAscii
                                    ? Decode<true>(static_cast<int>(dictionary_bits))
                                    : Decode<false>(static_cast<int>(dictionary_bits));
    if (result == kDclOk) {
      Flush();
    }
    return result;
  }

 private:
  template <bool kAscii>
  unsigned int Decode(int dictionary_bits) {
    const std::uint32_t dictionary_mask = (1u << dictionary_bits) - 1;
    for (;;) {
      if (bit_count_ < kMaxTokenBits) {
        Refill();
      }
      const std::uint64_t bits = bit_buffer_;
      if ((bits & 1) == 0) {
        int used;
        std::uint8_t byte;
        if constexpr (kAscii) {
          const DecodeEntry entry = kLiteralTable[(bits >> 1) & ((1u << kLiteralMaxBits) - 1)];
          byte = entry.symbol;
          used = 1 + entry.length;
        } else {
          byte = static_cast<std::uint8_t>(bits >> 1);
          used = 9;
        }
        if (!Consume(used)) {
          return kDclBadData;
        }
        window_[pos_++] = byte;
      } else {
        const DecodeEntry length_entry = kLengthTable[(bits >> 1) & ((1u << kLengthMaxBits) - 1)];
        int used = 1 + length_entry.length;
        const int extra_bits = kLengthExtraBits[length_entry.symbol];
        const int length = kLengthBase[length_entry.symbol] +
                           static_cast<int>((bits >> used) & ((1u << extra_bits) - 1));
        used += extra_bits;
        if (length == kEndLength) {
          return Consume(used) ? kDclOk : kDclBadData;
        }
        const DecodeEntry distance_entry =
            kDistanceTable[(bits >> used) & ((1u << kDistanceMaxBits) - 1)];
        used += distance_entry.length;
        int distance;
        if (length == kMinMatch) {
          distance = (distance_entry.symbol << kShortCopyLowBits) +
                     static_cast<int>((bits >> used) & ((1u << kShortCopyLowBits) - 1)) + 1;
          used += kShortCopyLowBits;
        } else {
          distance = (distance_entry.symbol << dictionary_bits) +
                     static_cast<int>((bits >> used) & dictionary_mask) + 1;
          used += dictionary_bits;
        }
        if (!Consume(used) || distance > pos_) {
          return kDclBadData;
        }
        Copy(length, distance);
      }
      if (pos_ >= kMaxDictionary + kChunk) {
        Flush();
        Slide();
      }
    }
  }

  void Copy(int length, int distance) {
    std::uint8_t* to = window_ + pos_;
    const std::uint8_t* from = to - distance;
    if (distance >= 8) {
      for (int done = 0; done < length; done += 8) {
        std::memcpy(to + done, from + done, 8);
      }
    } else if (distance == 1) {
      std::memset(to, *from, static_cast<std::size_t>(length));
    } else {
      for (int i = 0; i < length; ++i) {
        to[i] = from[i];
      }
    }
    pos_ += length;
  }

  // Takes count bits that Refill made available.
  unsigned int Take(int count) {
    const unsigned int value = static_cast<unsigned int>(bit_buffer_ & ((1u << count) - 1));
    bit_buffer_ >>= count;
    bit_count_ -= count;
    return value;
  }

  // Drops count bits; false when they ran past the end of the input.
  bool Consume(int count) {
    bit_buffer_ >>= count;
    bit_count_ -= count;
    return bit_count_ >= 0;
  }

  // Tops the bit buffer up to at least 56 bits while input lasts. Past the end of the input the
  // buffer reads as zero bits and bit_count_ tells how many of its bits are real.
  void Refill() {
    while (bit_count_ <= 56) {
      if (next_ == end_) {
        if (input_ended_ || !ReadInput()) {
          return;
        }
      }
      if (end_ - next_ >= 8 && bit_count_ <= 56) {
        std::uint64_t word;
        std::memcpy(&word, next_, sizeof(word));
        const int bytes = (63 - bit_count_) >> 3;
        bit_buffer_ |= word << bit_count_;
        if (bytes < 8) {
          bit_buffer_ &= (std::uint64_t{1} << (bit_count_ + 8 * bytes)) - 1;
        }
        next_ += bytes;
        bit_count_ += 8 * bytes;
        return;
      }
      bit_buffer_ |= std::uint64_t{*next_++} << bit_count_;
      bit_count_ += 8;
    }
  }

  bool ReadInput() {
    unsigned int size = kInputSize;
    const unsigned int got = read_(reinterpret_cast<char*>(input_), &size, param_);
    if (got == 0) {
      input_ended_ = true;
      return false;
    }
    next_ = input_;
    end_ = input_ + std::min(got, static_cast<unsigned int>(kInputSize));
    return true;
  }

  void Flush() {
    if (pos_ > written_) {
      unsigned int size = static_cast<unsigned int>(pos_ - written_);
      write_(reinterpret_cast<char*>(window_ + written_), &size, param_);
    }
    written_ = pos_;
  }

  // Keeps the last dictionary's worth of output at the start of the window.
  void Slide() {
    std::memmove(window_, window_ + pos_ - kMaxDictionary, kMaxDictionary);
    pos_ = kMaxDictionary;
    written_ = kMaxDictionary;
  }

  DclReadFunction read_;
  DclWriteFunction write_;
  void* param_;

  std::uint64_t bit_buffer_ = 0;
  int bit_count_ = 0;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool input_ended_ = false;

  int pos_ = 0;
  int written_ = 0;

  std::uint8_t input_[kInputSize];
  std::uint8_t window_[kMaxDictionary + kChunk + kCopySlack];
};

static_assert(sizeof(Exploder) + alignof(Exploder) <= kDclExplodeWorkSize);

}  // namespace
}  // namespace dcl

extern "C" unsigned int explode(DclReadFunction read,
                                DclWriteFunction write,
                                char* work_buffer,
                                void* param) {
  if (read == nullptr || write == nullptr || work_buffer == nullptr) {
    return kDclAbort;
  }
  void* place = work_buffer;
  std::size_t space = kDclExplodeWorkSize;
  place = std::align(alignof(dcl::Exploder), sizeof(dcl::Exploder), place, space);
  auto* exploder = new (place) dcl::Exploder(read, write, param);
  const unsigned int result = exploder->Run();
  exploder->~Exploder();
  return result;
}
