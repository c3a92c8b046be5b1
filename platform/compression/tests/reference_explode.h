// A deliberately plain decoder of the DCL format, written from the format's description rather
// than from the library: bits are read one at a time and prefix codes are looked up as strings.
// Tests use it to check that streams written by "implode" follow the format.
#ifndef PLATFORM_COMPRESSION_TESTS_REFERENCE_EXPLODE_H_
#define PLATFORM_COMPRESSION_TESTS_REFERENCE_EXPLODE_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dcl_reference {

// Code lengths as (number of symbols, length) runs over the symbols in order.
using Runs = std::vector<std::pair<int, int>>;

inline const Runs kLiteralRuns = {
    {1, 11}, {8, 12},  {1, 8},   {1, 7},  {2, 12}, {1, 7},  {12, 12}, {1, 13}, {5, 12}, {1, 4},
    {1, 10}, {1, 8},   {1, 12},  {1, 10}, {1, 12}, {1, 10}, {1, 8},   {2, 7},  {1, 8},  {1, 9},
    {1, 7},  {1, 6},   {1, 7},   {1, 8},  {1, 7},  {1, 6},  {4, 7},   {1, 8},  {2, 7},  {2, 8},
    {1, 12}, {1, 11},  {1, 7},   {1, 9},  {1, 11}, {1, 12}, {1, 6},   {1, 7},  {2, 6},  {1, 5},
    {1, 7},  {2, 8},   {1, 6},   {1, 11}, {1, 9},  {1, 6},  {1, 7},   {2, 6},  {1, 7},  {1, 11},
    {3, 6},  {1, 7},   {1, 9},   {1, 8},  {2, 9},  {1, 11}, {1, 8},   {1, 11}, {1, 9},  {1, 12},
    {1, 8},  {1, 12},  {1, 5},   {3, 6},  {1, 5},  {3, 6},  {1, 5},   {1, 11}, {1, 7},  {1, 5},
    {1, 6},  {2, 5},   {1, 6},   {1, 10}, {4, 5},  {1, 8},  {1, 7},   {2, 8},  {1, 10}, {2, 11},
    {3, 12}, {48, 13}, {48, 12}, {1, 13}, {1, 12}, {3, 13}, {1, 12},  {3, 13}, {1, 12}, {4, 13},
    {1, 12}, {3, 13},  {3, 12},  {11, 13}};
inline const Runs kLengthRuns = {{1, 2}, {3, 3}, {3, 4}, {4, 5}, {3, 6}, {2, 7}};
inline const Runs kDistanceRuns = {{1, 2}, {2, 4}, {4, 5}, {15, 6}, {26, 7}, {16, 8}};

// Maps each code, written as the string of its bits in stream order, to its symbol. Codes are
// handed out shortest first and by symbol within a length, counting down from all ones.
inline std::map<std::string, int> CodeBook(const Runs& runs) {
  std::vector<std::pair<int, int>> by_length;  // (length, symbol)
  int symbol = 0;
  for (const auto& [count, length] : runs) {
    for (int i = 0; i < count; ++i) {
      by_length.emplace_back(length, symbol++);
    }
  }
  std::sort(by_length.begin(), by_length.end());
  std::map<std::string, int> book;
  std::uint32_t code = 0;
  int code_length = by_length.front().first;
  for (const auto& [length, sym] : by_length) {
    code <<= (length - code_length);
    code_length = length;
    std::string text;
    for (int bit = length - 1; bit >= 0; --bit) {
      text += ((code >> bit) & 1) ? '0' : '1';
    }
    book[text] = sym;
    ++code;
  }
  return book;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}

  std::optional<int> Bit() {
    if (bit_ >= data_.size() * 8) {
      return std::nullopt;
    }
    const int value = (data_[bit_ / 8] >> (bit_ % 8)) & 1;
    ++bit_;
    return value;
  }

  // count bits, the first one read being the least significant.
  std::optional<int> Number(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const auto bit = Bit();
      if (!bit) {
        return std::nullopt;
      }
      value |= *bit << i;
    }
    return value;
  }

  std::optional<int> Symbol(const std::map<std::string, int>& book) {
    std::string text;
    while (text.size() < 16) {
      const auto bit = Bit();
      if (!bit) {
        return std::nullopt;
      }
      text += *bit ? '1' : '0';
      const auto found = book.find(text);
      if (found != book.end()) {
        return found->second;
      }
    }
    return std::nullopt;
  }

 private:
  const std::vector<std::uint8_t>& data_;
  std::size_t bit_ = 0;
};

// The decompressed data, or nothing when the stream is not valid.
inline std::optional<std::vector<std::uint8_t>> Explode(const std::vector<std::uint8_t>& stream) {
  static const auto literal_book = CodeBook(kLiteralRuns);
  static const auto length_book = CodeBook(kLengthRuns);
  static const auto distance_book = CodeBook(kDistanceRuns);
  static const int kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
  static const int kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

  Reader reader(stream);
  const auto coded = reader.Number(8);
  const auto dictionary_bits = reader.Number(8);
  if (!coded || !dictionary_bits || *coded > 1 || *dictionary_bits < 4 || *dictionary_bits > 6) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  for (;;) {
    const auto is_copy = reader.Bit();
    if (!is_copy) {
      return std::nullopt;
    }
    if (*is_copy == 0) {
      const auto literal = *coded ? reader.Symbol(literal_book) : reader.Number(8);
      if (!literal) {
        return std::nullopt;
      }
      out.push_back(static_cast<std::uint8_t>(*literal));
      continue;
    }
    const auto length_symbol = reader.Symbol(length_book);
    if (!length_symbol) {
      return std::nullopt;
    }
    const auto extra = reader.Number(kLengthExtra[*length_symbol]);
    if (!extra) {
      return std::nullopt;
    }
    const int length = kLengthBase[*length_symbol] + *extra;
    if (length == 519) {
      return out;
    }
    const auto high = reader.Symbol(distance_book);
    const int low_bits = length == 2 ? 2 : *dictionary_bits;
    const auto low = reader.Number(low_bits);
    if (!high || !low) {
      return std::nullopt;
    }
    const std::size_t distance = (static_cast<std::size_t>(*high) << low_bits) + *low + 1;
    if (distance > out.size()) {
      return std::nullopt;
    }
    for (int i = 0; i < length; ++i) {
      out.push_back(out[out.size() - distance]);
    }
  }
}

}  // namespace dcl_reference

#endif  // PLATFORM_COMPRESSION_TESTS_REFERENCE_EXPLODE_H_
