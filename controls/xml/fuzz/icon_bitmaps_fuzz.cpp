// Feeds arbitrary bytes to the making of an item icon from the bitmaps a peer sends: the first
// byte splits the rest into the Mask and the Image block.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "controls/xml/xml_image_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::size_t cut = std::min<std::size_t>(data[0], size - 1);
  const auto* rest = data + 1;
  const auto mask_size = static_cast<std::int32_t>(cut);
  const auto image_size = static_cast<std::int32_t>(size - 1 - cut);
  ByteBuffer mask(mask_size, rest, mask_size);
  ByteBuffer image(image_size, rest + cut, image_size);
  XMLImageList list(false);
  list.AddImageFromBits(&mask, &image, -1);
  list.AddImageFromBits(nullptr, &image, 2);
  return 0;
}
