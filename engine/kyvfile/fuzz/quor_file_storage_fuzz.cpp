// Opens arbitrary bytes as a KYV file for reading: the header, the offset blocks, the password
// block, the catalogs, the cached records and the properties, then verifies what opened.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/local_storage_parameters.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "platform/machine/machine_root.h"

namespace {

std::filesystem::path MakeMachine() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-kyv-fuzz-XXXXXX").string();
  std::filesystem::path root = mkdtemp(pattern.data());
  std::filesystem::create_directories(root / "drive_c");
  std::filesystem::create_directories(root / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
  std::ofstream(root / "system.reg") << "WINE REGISTRY Version 2\n";
  machine::SetCurrentRoot(root);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  std::ofstream(root / "drive_c" / "fuzz.kyv", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const LocalStorageParameters parameters("C:\\fuzz.kyv", LocalStorageParameters::kReadMode,
                                          nullptr, LocalStorageParameters::kPlain,
                                          EncryptedString(), std::string(), std::string());
  QuorFileStorage storage(parameters);
  if (storage.IsReady() && storage.Open())
    storage.Verify(nullptr);
  return 0;
}
