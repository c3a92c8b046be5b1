// Feeds arbitrary bytes to the reading of the account-profile records a KYV file and the
// account-profile protocol carry: an "APTR" tree of "APOb" objects, then an "APMp" map of
// "APMg" mappings with their "GrpL" groups.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/account_profile_tree.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  AccountProfileTreePtr tree(new AccountProfileTree());
  AccountProfileMapPtr map(new AccountProfileMap());
  PathMap path_maps;
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    tree->Serialize(archive);
    map->Serialize(archive, &path_maps, nullptr);
  } catch (const mfc::CException&) {
  }
  return 0;
}
