// Bytes of KYV files on the host as the tests read, write and pick apart: little-endian fields and
// a filler pattern.
#ifndef ENGINE_KYVFILE_TESTS_STORE_BYTES_H_
#define ENGINE_KYVFILE_TESTS_STORE_BYTES_H_

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kyvfile_testing {

using Bytes = std::vector<unsigned char>;

inline Bytes ReadHostFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

inline void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t Word(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

inline std::uint64_t Long(const Bytes& bytes, std::size_t at) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data() + at, 8);
  return value;
}

// Bytes that differ from their neighbours and from other seeds.
inline Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>((i * 131 + seed) >> 3);
  return bytes;
}

}  // namespace kyvfile_testing

#endif  // ENGINE_KYVFILE_TESTS_STORE_BYTES_H_
