// Feeds arbitrary bytes to the reading of the file icon list of a KYV file: "KFIL", the icon
// entries and the file image list, or the earlier form without entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/kyvfile/quor_file_image_list.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  QuorFileImageList list(false, false);
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    list.Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
