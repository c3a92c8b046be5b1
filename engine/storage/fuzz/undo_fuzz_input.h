// What the undo file targets share: a fuzz machine of their own, made once, and the input written
// there as an undo file behind its valid header.
#ifndef ENGINE_STORAGE_FUZZ_UNDO_FUZZ_INPUT_H_
#define ENGINE_STORAGE_FUZZ_UNDO_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/kyvfile/quor_undo_file.h"
#include "platform/machine/fuzz_machine.h"
#include "shared/ui/quor_dialog.h"

namespace undo_fuzz {

inline constexpr char kPath[] = "C:\\fuzz.undo";

// Writes the input as the undo file at kPath on the machine named `machine`; false when it
// cannot be written.
inline bool WriteUndoFile(const char* machine, const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = [machine] {
    std::filesystem::path made = machine::MakeFuzzMachine(machine);
    QuorDialog::SetQuiet(true);
    return made;
  }();
  QuorUndoFile file(true);
  if (!file.Open(kPath, mfc::CFile::modeCreate | mfc::CFile::modeReadWrite))
    return false;
  file.Write(data, static_cast<win::UINT>(size));
  file.Close();
  return true;
}

}  // namespace undo_fuzz

#endif  // ENGINE_STORAGE_FUZZ_UNDO_FUZZ_INPUT_H_
