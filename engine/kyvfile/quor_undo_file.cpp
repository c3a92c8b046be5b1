/*
 * Opens an undo file by writing or reading its header as the constructor was told, not by the
 * access bits, and when reading accepts only a header with the undo flag.
 */
#include "engine/kyvfile/quor_undo_file.h"

#include "engine/kyvfile/kyv_file_exception.h"

QuorUndoFile::QuorUndoFile(bool create) : create_(create) {
  GetHeader().SetFlag(KYVFileHeader::HeaderFlagUndo, true);
}

bool QuorUndoFile::Open(std::string_view file_name,
                        win::UINT open_flags,
                        mfc::CFileException* error) {
  // Not through QuorVersionFile::Open: the open flags are not kept, so no checksum is added.
  if (!QuorFile::Open(file_name, open_flags, error))
    return false;
  // Goes before the header, whose reading or writing counts on from this position.
  RecordLength();
  const bool accepted = create_ ? WriteHeader() : ReadHeader();
  if (!accepted && error)
    error->m_cause = KYVFileException::badKYVHeader;
  return accepted;
}

bool QuorUndoFile::ReadHeader() {
  return QuorVersionFile::ReadHeader() && GetHeader().TestFlag(KYVFileHeader::HeaderFlagUndo);
}
