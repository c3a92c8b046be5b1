// Reads the stored form of file data from arbitrary bytes, as a storage hands it out of a KYV file
// or from a peer: no input may crash, hang or allocate more than the bytes that came. Verifying
// reads an item through without writing anything on the machine.
#include <cstddef>
#include <cstdint>

#include "engine/files/file_record.h"
#include "engine/testing/memory_storage.h"
#include "shared/process/status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  MemoryStorage storage;
  storage.Create();
  // The first byte chooses checksums; the rest is the storage's data.
  storage.SetVerifyChecksums(data[0] & 1);
  storage.Write(data + 1, static_cast<std::uint32_t>(size - 1));
  storage.Reopen();
  Status& status = *storage.GetStatus();
  auto* record = static_cast<FileRecord*>(storage.GetFileRecord());
  while (storage.GetPosition() < size - 1) {
    const std::uint64_t before = storage.GetPosition();
    record->Verify(status, true);
    status.SetErrorCode(0);
    if (storage.GetPosition() == before)
      break;
  }
  return 0;
}
