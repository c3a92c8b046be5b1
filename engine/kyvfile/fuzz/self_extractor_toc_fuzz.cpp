// Reads arbitrary bytes as a self-extractor's table of contents ending at the end of the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/quor_file.h"
#include "engine/kyvfile/self_extractor_table_of_contents.h"
#include "platform/machine/machine_root.h"
#include "platform/mfc/exception.h"

namespace {

std::filesystem::path MakeMachine() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-toc-fuzz-XXXXXX").string();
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
  std::ofstream(root / "drive_c" / "fuzz.exe", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  QuorFile file;
  if (!file.Open("C:\\fuzz.exe", mfc::CFile::modeRead | mfc::CFile::typeBinary))
    return 0;
  SelfExtractorTableOfContents toc;
  try {
    toc.Read(file, size);
  } catch (const mfc::CException&) {
  }
  return 0;
}
