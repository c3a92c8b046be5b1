// Feeds arbitrary bytes to the reading of a settings tree as KYV files and templates keep it:
// nodes with their "STO2"/"STO1" items and child markers, then the guided-migration flag.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/settings/settings_tree.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  SettingsTree tree("Application", 1);
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    tree.Serialize(archive);
  } catch (const mfc::CException&) {
  }
  return 0;
}
