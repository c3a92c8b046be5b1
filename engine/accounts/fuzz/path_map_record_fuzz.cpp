// Feeds arbitrary bytes to the reading of a path map as KYV files and peers send it: the "PthM"
// record with its "PtMg" mappings, their "FTF1" filters and the chained maps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/accounts/path_map.h"
#include "platform/machine/fuzz_machine.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Paths of a map are checked against the machine's drives.
  static const auto root = machine::MakeFuzzMachine("path-map");
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  PathMapPtr map(new PathMap);
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    map->Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
