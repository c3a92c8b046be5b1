/*
 * Lets a KYV file sit behind an extractor program while its users count positions from the KYV
 * header, as in a plain file. Seeks, positions and lengths are shifted by kPayloadOffset, the
 * fixed length of the shell; calls qualified with the base class use physical positions and bypass
 * that shift. Creating copies the shell, then writes the header; at close the header is rewritten
 * with the offset of the table of contents. Reading goes the other way: the header leads to the
 * table, and its payload entry gives the length that bounds the data. The undo variant also
 * requires its own header flag.
 */
#include "engine/kyvfile/quor_self_extracting_file.h"

#include "engine/kyvfile/kyv_file_exception.h"
#include "platform/mfc/exception.h"

// The flag is set before the file is opened, so the first header written already carries it.
QuorSelfExtractingFile::QuorSelfExtractingFile(bool create, bool raw, std::string shell_path)
    : create_(create), raw_(raw), shell_path_(std::move(shell_path)) {
  GetHeader().SetFlag(KYVFileHeader::HeaderFlagSelfExtracting, true);
}

bool QuorSelfExtractingFile::Open(std::string_view file_name,
                                  win::UINT open_flags,
                                  mfc::CFileException* error) {
  // Not through QuorVersionFile::Open: the open flags are not kept, so no checksum is added.
  if (!QuorFile::Open(file_name, open_flags, error))
    return false;
  RecordLength();
  bool accepted = false;
  // The two state flags steer the header calls. A new file has no shell yet but needs no table
  // lookup; an existing one has its shell, and its payload must still be found through the table.
  if (create_) {
    shell_in_place_ = false;
    payload_located_ = true;
    accepted = WriteHeader();
  } else {
    payload_located_ = false;
    shell_in_place_ = true;
    accepted = ReadHeader();
  }
  if (!accepted && error)
    error->m_cause = KYVFileException::badKYVHeader;
  return accepted;
}

void QuorSelfExtractingFile::Close() {
  // The offset is known only after the table was written, so it goes into the header here, while
  // the file is still open.
  if (IsOpen() && create_)
    WriteTableOfContentsOffset(toc_offset_);
  payload_located_ = false;
  payload_length_ = 0;
  QuorVersionFile::Close();
}

win::ULONGLONG QuorSelfExtractingFile::Seek(win::LONGLONG offset, win::UINT from) {
  // Both seek calls must shift alike, or a caller of this one would land inside the shell.
  return Seek64(offset, from);
}

win::ULONGLONG QuorSelfExtractingFile::Seek64(win::LONGLONG offset, win::UINT from) {
  std::uint64_t base = 0;
  // The base is a physical position in all three cases; only the returned value is counted from
  // the header.
  switch (from) {
    case begin:
      base = kPayloadOffset;
      break;
    case current:
      base = PhysicalPosition();
      break;
    case end:
      base = GetLogicalEnd();
      break;
    default:
      mfc::AfxThrowFileException(mfc::CFileException::badSeek, -1, GetFilePath());
  }
  // Negating in unsigned arithmetic keeps the most negative offset from overflowing.
  const std::uint64_t distance =
      offset < 0 ? ~static_cast<std::uint64_t>(offset) + 1 : static_cast<std::uint64_t>(offset);
  // Seeking back into the shell is refused: from logical position 100, an offset of -200 raises
  // badSeek.
  if (offset < 0 && (distance > base || base - distance < kPayloadOffset))
    mfc::AfxThrowFileException(mfc::CFileException::badSeek, -1, GetFilePath());
  std::uint64_t target = offset < 0 ? base - distance : base + distance;
  // In a bounded file the target stops at the payload end. With a payload of 1000 bytes, seeking
  // to 1200 returns 1000, so callers must compare the result.
  if (IsBounded() && target > kPayloadOffset + payload_length_)
    target = kPayloadOffset + payload_length_;
  return QuorVersionFile::Seek64(static_cast<win::LONGLONG>(target), begin) - kPayloadOffset;
}

win::ULONGLONG QuorSelfExtractingFile::GetPosition() const {
  const std::uint64_t physical = PhysicalPosition();
  // While the position is still inside the shell, 0 is returned instead of a wrapped-around
  // difference.
  return physical > kPayloadOffset ? physical - kPayloadOffset : 0;
}

win::UINT QuorSelfExtractingFile::Read(void* buffer, win::UINT count) {
  if (IsBounded()) {
    const std::uint64_t position = GetPosition();
    // Reading at the payload end raises endOfFile, while a read crossing it is shortened: at 900
    // of 1000 bytes, a request for 200 gets 100. What follows the payload is thus not delivered as
    // data.
    if (position >= payload_length_)
      mfc::AfxThrowFileException(mfc::CFileException::endOfFile, -1, GetFilePath());
    if (count > payload_length_ - position)
      count = static_cast<win::UINT>(payload_length_ - position);
  }
  return QuorVersionFile::Read(buffer, count);
}

void QuorSelfExtractingFile::Write(const void* buffer, win::UINT count) {
  if (IsBounded() && GetPosition() + count > payload_length_)
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, GetFilePath());
  // This limit applies to the whole program, so the shell's bytes count here, unlike in the check
  // above.
  if (PhysicalPosition() + count > SelfExtractor::kMaxFileLength)
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, GetFilePath());
  QuorVersionFile::Write(buffer, count);
}

win::ULONGLONG QuorSelfExtractingFile::GetLength64() {
  return GetLength();
}

win::ULONGLONG QuorSelfExtractingFile::GetLength() const {
  if (!create_)
    return payload_length_;
  // Counted from the header like every position, so the storage's end-of-file checks hold.
  const std::uint64_t physical = QuorFile::GetLength();
  // With 500 bytes behind the shell the length is 500, the same as the position at the end, as
  // AddIndex demands.
  return physical > kPayloadOffset ? physical - kPayloadOffset : 0;
}

bool QuorSelfExtractingFile::WriteHeader() {
  // The first call for a new file puts the shell in front. Later calls overwrite a header, so they
  // first make sure that a valid self-extracting one is there.
  if (!shell_in_place_) {
    EnsureShell();
  } else {
    QuorVersionFile::Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
    KYVFileHeader existing;
    if (QuorVersionFile::Read(existing.data(), KYVFileHeader::kSize) != KYVFileHeader::kSize ||
        !KYVFileHeader::IsValid(&existing) ||
        !existing.TestFlag(KYVFileHeader::HeaderFlagSelfExtracting)) {
      return false;
    }
    if (!payload_located_ && !LocatePayload())
      mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, GetFilePath());
    // Reading the existing header moved the position, so it is set back before the new one is
    // written over it.
    QuorVersionFile::Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  }
  return QuorVersionFile::WriteHeader();
}

void QuorSelfExtractingFile::EnsureShell() {
  // A shell shorter than its fixed length would put the header where no reader looks.
  if (SelfExtractor::CopyShell(shell_path_, *this) != SelfExtractor::kDone ||
      PhysicalPosition() != kPayloadOffset) {
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, GetFilePath());
  }
  shell_in_place_ = true;
}

bool QuorSelfExtractingFile::ReadHeader() {
  // A file too short to hold a header there is no self-extracting file; seeking would extend it.
  if (GetLogicalEnd() < kPayloadOffset + KYVFileHeader::kSize)
    return false;
  QuorVersionFile::Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  // Reading replaces the header in memory, flags included, so this tests what the file says, not
  // what the constructor set.
  if (!QuorVersionFile::ReadHeader() ||
      !GetHeader().TestFlag(KYVFileHeader::HeaderFlagSelfExtracting)) {
    return false;
  }
  if (!payload_located_ && !LocatePayload())
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, GetFilePath());
  return true;
}

bool QuorSelfExtractingFile::LocatePayload() {
  // The table lies elsewhere in the file, so the position is kept and restored on success;
  // ReadHeader then leaves the file where its header read ended.
  const std::uint64_t remembered = PhysicalPosition();
  SelfExtractorTableOfContents toc;
  if (toc.Read(*this, GetTableOfContentsOffset()) != SelfExtractorTableOfContents::kDone)
    return false;
  const int index = toc.FindEntry(SelfExtractor::kPayloadEntryName);
  if (index < 0)
    return false;
  const SelfExtractorEntry& entry = toc.entries[static_cast<std::size_t>(index)];
  // The recorded length is that of the whole program when it was completed, shell included.
  if (entry.offset != kPayloadOffset || entry.length < kPayloadOffset)
    return false;
  // An entry of kPayloadOffset + 5000 bytes gives a payload of 5000.
  payload_length_ = entry.length - kPayloadOffset;
  payload_located_ =
      QuorVersionFile::Seek64(static_cast<win::LONGLONG>(remembered), begin) == remembered;
  return payload_located_;
}

std::uint64_t QuorSelfExtractingFile::GetTableOfContentsOffset() const {
  return GetHeader().GetTableOfContentsOffset();
}

// Rewrites the whole header in place from memory, not just the offset, then returns to the earlier
// position.
bool QuorSelfExtractingFile::WriteTableOfContentsOffset(std::uint64_t offset) {
  const std::uint64_t remembered = PhysicalPosition();
  QuorVersionFile::Seek64(static_cast<win::LONGLONG>(kPayloadOffset), begin);
  GetHeader().SetTableOfContentsOffset(offset);
  QuorVersionFile::Write(GetHeader().data(), KYVFileHeader::kSize);
  return QuorVersionFile::Seek64(static_cast<win::LONGLONG>(remembered), begin) == remembered;
}

void QuorSelfExtractingFile::SetPayloadEntry() {
  // Takes the physical length, shell included, which LocatePayload expects. It must run before the
  // table is appended, or the payload would seem to include it.
  extractor_.SetEntries({SelfExtractor::MakePayloadEntry(QuorFile::GetLength())});
}

QuorSelfExtractingUndoFile::QuorSelfExtractingUndoFile(bool create,
                                                       bool raw,
                                                       std::string shell_path)
    : QuorSelfExtractingFile(create, raw, std::move(shell_path)) {
  GetHeader().SetFlag(KYVFileHeader::HeaderFlagUndo, true);
}

// A self-extracting file without the undo flag is refused, which Open reports as badKYVHeader.
bool QuorSelfExtractingUndoFile::ReadHeader() {
  return QuorSelfExtractingFile::ReadHeader() &&
         GetHeader().TestFlag(KYVFileHeader::HeaderFlagUndo);
}

// The order matters: the entry fixes the payload length, then the extractor's files and the table
// are appended, and only then is there an offset for Close to put into the header.
bool QuorSelfExtractingUndoFile::EndWriting() {
  SetPayloadEntry();
  const bool written = GetSelfExtractor().AppendFilesAndWriteToc(*this) == SelfExtractor::kDone;
  SetTocOffset(GetSelfExtractor().GetTocEndOffset());
  return written;
}
