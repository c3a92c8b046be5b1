// Extracts arbitrary bytes as a self-extracting file received from elsewhere: the KYV header
// behind the shell, the table of contents at the end (or, in the segment form, through the media
// control) and the entries marked for extraction. Whatever it reads, nothing may be written
// outside the extraction folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/self_extractor.h"
#include "engine/kyvfile/vrnl_spanning_ui.h"
#include "platform/machine/fuzz_machine.h"

namespace {

namespace fs = std::filesystem;

fs::path MakeMachine() {
  fs::path root = machine::MakeFuzzMachine("extract");
  VRNLSpanningUI::SetPromptHost({0, 0, [](const std::string&) { return 2; }});
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = MakeMachine();
  const fs::path drive = root / "drive_c";
  const fs::path file = drive / "fuzz.exe";
  {
    // The shell's bytes stay a hole: only what follows them is read.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(SelfExtractor::kShellSize));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SelfExtractor extractor;
  extractor.Extract("C:\\fuzz.exe", "C:\\out");
  for (const fs::directory_entry& entry : fs::directory_iterator(drive)) {
    const std::string name = entry.path().filename().string();
    if (name != "fuzz.exe" && name != "out")
      __builtin_trap();
  }
  fs::remove_all(drive / "out");
  return 0;
}
