// Replays arbitrary bytes behind a valid undo file header as /UNDO replays an undo file: the
// option tree, then every record it reaches undone against the machine (the fuzz machine's
// drive C: only), in the order the undo takes them.
#include <cstddef>
#include <cstdint>

#include "engine/executor/executor_thread.h"
#include "engine/storage/fuzz/undo_fuzz_input.h"
#include "engine/storage/undo_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!undo_fuzz::WriteUndoFile("undo-replay", data, size))
    return 0;
  ExecutorThread executor(ExecutorThread::NextNumber());
  UndoRecorder recorder(undo_fuzz::kPath);
  recorder.SetExecutor(&executor);
  if (recorder.LoadTree())
    recorder.UndoAll();
  return 0;
}
