#include "shared/crypto/base64_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

int ValueOf(char32_t c) {
  if (c >= 'A' && c <= 'Z')
    return static_cast<int>(c - 'A');
  if (c >= 'a' && c <= 'z')
    return static_cast<int>(c - 'a') + 26;
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0') + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return kNotInAlphabet;
}

// Characters as numbers, so that bytes of 128 or more stay above the alphabet's range.
char32_t CodeOf(char c) {
  return static_cast<unsigned char>(c);
}
char32_t CodeOf(char16_t c) {
  return c;
}

}  // namespace

const char* Base64Format::Exception::what() const noexcept {
  switch (code_) {
    case kBadCharacter:
      return "Base64: character outside the alphabet";
    case kBadLength:
      return "Base64: length is not a multiple of 4";
    case kLineTooLong:
      return "Base64: line longer than 76 characters";
    case kBadPadding:
      return "Base64: misplaced padding";
    case kBufferTooSmall:
      return "Base64: buffer too small";
    default:
      return "Base64: error";
  }
}

bool Base64Format::IsBase64Character(char32_t c) {
  return ValueOf(c) != kNotInAlphabet;
}

// Decodes, or with a null buffer only checks, the text.
template <class Char>
std::size_t Base64Format::Run(std::basic_string_view<Char> text,
                              unsigned char* buffer,
                              std::size_t capacity) const {
  if (buffer)
    std::fill_n(buffer, capacity, 0);
  std::size_t written = 0;
  std::uint32_t bits = 0;
  int bit_count = 0;
  std::size_t line = 0;
  std::size_t padding = 0;
  std::size_t significant = 0;
  for (Char raw : text) {
    const char32_t c = CodeOf(raw);
    if (c == '\r' || c == '\n') {
      line = 0;
      continue;
    }
    if (c == '\t' || c == ' ')
      continue;
    ++significant;
    if (line_mode_ && ++line > kLineLength)
      throw Exception(Exception::kLineTooLong);
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = ValueOf(c);
    if (value == kNotInAlphabet)
      throw Exception(Exception::kBadCharacter);
    if (padding > 0)
      throw Exception(Exception::kBadPadding);
    bits = ((bits << 6) | static_cast<std::uint32_t>(value)) & 0xFFFF;
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      if (buffer) {
        if (written >= capacity)
          throw Exception(Exception::kBufferTooSmall);
        buffer[written] = static_cast<unsigned char>(bits >> bit_count);
      }
      ++written;
    }
  }
  if (significant % 4 != 0)
    throw Exception(Exception::kBadLength);
  if (padding > 2)
    throw Exception(Exception::kBadPadding);
  return written;
}

bool Base64Format::IsValid(std::string_view text) const {
  try {
    Run(text, nullptr, 0);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool Base64Format::IsValid(std::u16string_view text) const {
  try {
    Run(text, nullptr, 0);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

std::size_t Base64Format::Decode(std::string_view text,
                                 unsigned char* buffer,
                                 std::size_t capacity) const {
  if (!buffer && capacity > 0)
    throw Exception(Exception::kBufferTooSmall);
  unsigned char none = 0;
  return Run(text, buffer ? buffer : &none, capacity);
}

std::size_t Base64Format::Decode(std::u16string_view text,
                                 unsigned char* buffer,
                                 std::size_t capacity) const {
  if (!buffer && capacity > 0)
    throw Exception(Exception::kBufferTooSmall);
  unsigned char none = 0;
  return Run(text, buffer ? buffer : &none, capacity);
}

std::size_t Base64Format::GetEncodedSize(std::size_t length) const {
  const std::size_t base = (4 * length + 2) / 3;
  return line_mode_ ? base + (length / 57) * 2 + 6 : base + 4;
}

// Characters of the encoded text, line breaks included, terminator not.
std::size_t Base64Format::EncodedLength(std::size_t length) const {
  const std::size_t characters = (length + 2) / 3 * 4;
  if (!line_mode_ || characters == 0)
    return characters;
  return characters + (characters - 1) / kLineLength * 2;
}

template <class Char>
std::size_t Base64Format::EncodeInto(const void* data,
                                     std::size_t length,
                                     Char* buffer,
                                     std::size_t capacity) const {
  if (length > std::numeric_limits<std::size_t>::max() / 2)
    throw Exception(Exception::kBufferTooSmall);
  const std::size_t needed = EncodedLength(length);
  if (!buffer || capacity <= needed)
    throw Exception(Exception::kBufferTooSmall);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t out = 0;
  std::size_t line = 0;
  auto put = [&](char c) {
    if (line_mode_ && line == kLineLength) {
      buffer[out++] = '\r';
      buffer[out++] = '\n';
      line = 0;
    }
    buffer[out++] = static_cast<Char>(c);
    ++line;
  };
  for (std::size_t i = 0; i < length; i += 3) {
    const std::size_t left = length - i;
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
    put(kAlphabet[(group >> 18) & 0x3F]);
    put(kAlphabet[(group >> 12) & 0x3F]);
    put(left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    put(left > 2 ? kAlphabet[group & 0x3F] : '=');
  }
  buffer[out] = 0;
  return out;
}

std::string Base64Format::Encode(const void* data, std::size_t length) const {
  std::string text(EncodedLength(length), '\0');
  EncodeInto(data, length, text.data(), text.size() + 1);
  return text;
}

std::size_t Base64Format::Encode(const void* data,
                                 std::size_t length,
                                 char* buffer,
                                 std::size_t capacity) const {
  return EncodeInto(data, length, buffer, capacity);
}

std::size_t Base64Format::Encode(const void* data,
                                 std::size_t length,
                                 char16_t* buffer,
                                 std::size_t capacity) const {
  return EncodeInto(data, length, buffer, capacity);
}
