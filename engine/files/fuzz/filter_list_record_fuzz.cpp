// Feeds arbitrary bytes to the reading of a filter list as KYV files and templates keep it: the
// "FFL0" record and its "FTF1" filters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/file_tree_filter_list.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  FileTreeFilterList list;
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    list.Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
