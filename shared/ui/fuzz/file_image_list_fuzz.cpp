// Feeds arbitrary bytes to the reading of a file image list as KYV files keep it: the "EIL1" tag,
// the image list's stream form, the "FIL2" tag and the two caches.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/ui/talvora_image_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  FileImageList list(false, false);
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    list.Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
