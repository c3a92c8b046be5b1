// Reads length-prefixed blocks, value records and key records from arbitrary bytes, as a storage
// hands them out of a file or from a peer: no input may crash, hang or allocate more than the
// bytes that came.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/key_record.h"
#include "engine/storage/value_record.h"
#include "engine/testing/memory_storage.h"
#include "platform/win/registry.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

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
  const RegistryKey key("HKLM\\Software");
  std::uint8_t buffer[256];
  std::string text;
  for (int step = 0; storage.GetPosition() < size - 1; ++step) {
    const std::uint64_t before = storage.GetPosition();
    switch (step % 5) {
      case 0:
        storage.ReadString(text);
        break;
      case 1:
        storage.ReadBuffer(buffer, sizeof buffer);
        break;
      case 2: {
        RegistryValue value(win::REG_NONE, nullptr, 0, "Value");
        storage.GetValueRecord()->Read(status, value, false, nullptr, "");
        break;
      }
      case 3:
        storage.GetValueRecord()->Verify(status, true);
        break;
      default:
        storage.GetKeyRecord()->Apply(status, key);
        break;
    }
    status.SetErrorCode(0);
    if (storage.GetPosition() == before && step % 5 == 4)
      break;
  }
  return 0;
}
