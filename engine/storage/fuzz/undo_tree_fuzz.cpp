// Loads arbitrary bytes behind a valid undo file header as an undo file's option tree: the undo
// header, the option records and their links, or the option section it names.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/kyvfile/quor_undo_file.h"
#include "engine/storage/undo_recorder.h"
#include "platform/machine/fuzz_machine.h"
#include "shared/ui/quor_dialog.h"

namespace {

constexpr char kPath[] = "C:\\fuzz.undo";

std::filesystem::path MakeMachine() {
  std::filesystem::path root = machine::MakeFuzzMachine("undo");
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
