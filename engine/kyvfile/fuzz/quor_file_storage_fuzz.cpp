// Opens arbitrary bytes as a KYV file for reading, as loading one does: the header, the offset
// blocks, the password block, the catalogs, the cached records and the properties, then verifies
// what opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "platform/machine/fuzz_machine.h"

namespace {

std::filesystem::path MakeMachine() {
  return machine::MakeFuzzMachine("kyv");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  std::ofstream(root / "drive_c" / "fuzz.kyv", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const LocalStorageParameters parameters("C:\\fuzz.kyv", LocalStorageParameters::kReadMode,
                                          nullptr, LocalStorageParameters::kSegmented,
                                          EncryptedString(), std::string(), std::string());
  QuorFileStorage storage(parameters);
  if (storage.IsReady() && storage.Open())
    storage.Verify(nullptr);
  return 0;
}
