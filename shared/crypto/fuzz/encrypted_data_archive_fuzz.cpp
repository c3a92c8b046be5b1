// Loads arbitrary bytes as the archive form of an encrypted value.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encrypted_data_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    EncryptedData value;
    archive >> value;
  } catch (const mfc::CArchiveException&) {
  }
  return 0;
}
