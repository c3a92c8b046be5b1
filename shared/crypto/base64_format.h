// Base64 with the RFC 2045 alphabet, optionally in lines of at most 76 characters.
#ifndef SHARED_CRYPTO_BASE64_FORMAT_H_
#define SHARED_CRYPTO_BASE64_FORMAT_H_

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

class Base64Format {
 public:
  class Exception : public std::exception {
   public:
    static constexpr int kBadCharacter = 1;
    static constexpr int kBadLength = 2;
    static constexpr int kLineTooLong = 3;
    static constexpr int kBadPadding = 4;
    static constexpr int kBufferTooSmall = 5;

    explicit Exception(int code) : code_(code) {}
    int GetCode() const { return code_; }
    const char* what() const noexcept override;

   private:
    int code_;
  };

  static constexpr std::size_t kLineLength = 76;

  explicit Base64Format(bool line_mode) : line_mode_(line_mode) {}
  virtual ~Base64Format() = default;

  // True when the whole text decodes; never throws.
  bool IsValid(std::string_view text) const;
  bool IsValid(std::u16string_view text) const;

  // Decodes into `buffer` (zero-filled first, `capacity` bytes) and returns the byte count.
  // Throws Exception. CR, LF, tab and space are skipped.
  std::size_t Decode(std::string_view text, unsigned char* buffer, std::size_t capacity) const;
  std::size_t Decode(std::u16string_view text, unsigned char* buffer, std::size_t capacity) const;

  std::string Encode(const void* data, std::size_t length) const;
  // Writes the text and its terminating zero and returns the character count without the zero;
  // throws Exception code 5, writing nothing, when `capacity` characters are not enough.
  std::size_t Encode(const void* data,
                     std::size_t length,
                     char* buffer,
                     std::size_t capacity) const;
  std::size_t Encode(const void* data,
                     std::size_t length,
                     char16_t* buffer,
                     std::size_t capacity) const;

  // Room that encoding `length` bytes into a text reserves, terminator included.
  std::size_t GetEncodedSize(std::size_t length) const;
  // Room for the bytes of `length` characters.
  static std::size_t GetDecodedSize(std::size_t length) { return (3 * length + 3) / 4; }
  static bool IsBase64Character(char32_t c);

 private:
  template <class Char>
  std::size_t Run(std::basic_string_view<Char> text,
                  unsigned char* buffer,
                  std::size_t capacity) const;
  template <class Char>
  std::size_t EncodeInto(const void* data,
                         std::size_t length,
                         Char* buffer,
                         std::size_t capacity) const;
  std::size_t EncodedLength(std::size_t length) const;

  bool line_mode_;
};

#endif  // SHARED_CRYPTO_BASE64_FORMAT_H_
