// Loads arbitrary bytes behind a valid undo file header as an undo file's option tree: the undo
// header, the option records and their links, or the option section it names.
#include <cstddef>
#include <cstdint>

#include "engine/storage/fuzz/undo_fuzz_input.h"
#include "engine/storage/undo_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!undo_fuzz::WriteUndoFile("undo", data, size))
    return 0;
  UndoRecorder recorder(undo_fuzz::kPath);
  if (recorder.LoadTree())
    recorder.PropagateSelection();
  return 0;
}
