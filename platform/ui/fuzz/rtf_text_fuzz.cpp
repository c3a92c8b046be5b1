// Any bytes streamed into a rich edit as rich text are read without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/rtf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ui::RtfToText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
