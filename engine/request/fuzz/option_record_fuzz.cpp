// Reads option records of a template's options block from arbitrary bytes, as a template file
// hands them to the engine: no input may crash or read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/request/kyv_option.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    for (;;) {
      // No option object behind the client: only the record itself is read.
      KYVOption option(nullptr);
      option.Serialize(archive);
      option.GetName();
    }
  } catch (const mfc::CException&) {
  }
  return 0;
}
