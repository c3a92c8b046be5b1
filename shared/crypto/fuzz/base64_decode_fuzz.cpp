// Feeds arbitrary text to the Base64 decoder in both modes and both character widths.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shared/crypto/base64_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view narrow(reinterpret_cast<const char*>(data), size);
  std::u16string wide(size / 2, u'\0');
  std::memcpy(wide.data(), data, wide.size() * sizeof(char16_t));
  for (bool line_mode : {false, true}) {
    const Base64Format format(line_mode);
    std::vector<unsigned char> buffer(Base64Format::GetDecodedSize(size) / 2);
    try {
      format.Decode(narrow, buffer.data(), buffer.size());
    } catch (const Base64Format::Exception&) {
    }
    try {
      format.Decode(std::u16string_view(wide), buffer.data(), buffer.size());
    } catch (const Base64Format::Exception&) {
    }
    format.IsValid(narrow);
  }
  return 0;
}
