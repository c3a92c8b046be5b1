// Any bytes opened as an animation clip are read without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/avi_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ui::ParseAviClip(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
