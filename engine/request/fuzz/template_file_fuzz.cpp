// Opens arbitrary bytes as a template file and reads every object slot as raw words, as the
// template load does before each object's own reader runs: no input may crash, hang or read
// outside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/request/template_file.h"
#include "engine/request/template_objects.h"
#include "platform/machine/machine_root.h"
#include "platform/mfc/archive.h"

namespace {

// A bare machine root in a temporary folder, made once for the run.
std::filesystem::path MakeMachine() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-qmt-XXXXXX").string();
  const std::filesystem::path root = mkdtemp(pattern.data());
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
  std::ofstream(root / "drive_c" / "fuzz.qmt", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  TemplateFile file("C:\\fuzz.qmt", template_objects::kAllObjects);
  if (!file.OpenForReading())
    return 0;
  for (int index = 0; index < TObjectListFile::kObjectCount; ++index) {
    TObject words([](mfc::CArchive& archive) {
      win::DWORD word = 0;
      for (int i = 0; i < 16; ++i)
        archive >> word;
    });
    file.ReadObject(index, words);
  }
  return 0;
}
