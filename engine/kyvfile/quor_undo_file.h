// The plain undo file: a KYV header with the undo flag, then what the undo storage writes. It
// carries no checksum.
#ifndef ENGINE_KYVFILE_QUOR_UNDO_FILE_H_
#define ENGINE_KYVFILE_QUOR_UNDO_FILE_H_

#include "engine/kyvfile/quor_version_file.h"

class QuorUndoFile : public QuorVersionFile {
 public:
  explicit QuorUndoFile(bool create);

  // Creating writes the header, else reads it; false with cause 15 for a header that is not an
  // undo file's.
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;
  // Also requires the undo flag.
  bool ReadHeader() override;

 private:
  bool create_;
};

#endif  // ENGINE_KYVFILE_QUOR_UNDO_FILE_H_
