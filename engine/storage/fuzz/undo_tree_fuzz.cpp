// Loads arbitrary bytes behind a valid undo file header as an undo file's option tree: the undo
// header, the option records and their links, or the option section it names.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/kyvfile/quor_undo_file.h"
#include "engine/storage/undo_recorder.h"
#include "platform/machine/machine_root.h"
#include "shared/ui/quor_dialog.h"

namespace {

constexpr char kPath[] = "C:\\fuzz.undo";

std::filesystem::path MakeMachine() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-undo-fuzz-XXXXXX").string();
  std::filesystem::path root = mkdtemp(pattern.data());
  std::filesystem::create_directories(root / "drive_c");
  std::filesystem::create_directories(root / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
  std::ofstream(root / "system.reg") << "WINE REGISTRY Version 2\n";
  machine::SetCurrentRoot(root);
  QuorDialog::SetQuiet(true);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = MakeMachine();
  {
    QuorUndoFile file(true);
    if (!file.Open(kPath, mfc::CFile::modeCreate | mfc::CFile::modeReadWrite))
      return 0;
    file.Write(data, static_cast<win::UINT>(size));
    file.Close();
  }
  UndoRecorder recorder(kPath);
  if (recorder.LoadTree())
    recorder.PropagateSelection();
  return 0;
}
