// Replays arbitrary bytes behind a valid undo file header as /UNDO replays an undo file: the
// option tree, then every record it reaches undone against the machine (the fuzz machine's
// drive C: only), in the order the undo takes them.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/executor/executor_thread.h"
#include "engine/kyvfile/quor_undo_file.h"
#include "engine/storage/undo_recorder.h"
#include "platform/machine/fuzz_machine.h"
#include "shared/ui/quor_dialog.h"

namespace {

constexpr char kPath[] = "C:\\fuzz.undo";

std::filesystem::path MakeMachine() {
  std::filesystem::path root = machine::MakeFuzzMachine("undo-replay");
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
  ExecutorThread executor(ExecutorThread::NextNumber());
  UndoRecorder recorder(kPath);
  recorder.SetExecutor(&executor);
  if (recorder.LoadTree())
    recorder.UndoAll();
  return 0;
}
