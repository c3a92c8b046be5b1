/*
 * Streams a memory file to or from an archive in pieces of at most 2048 bytes. The loader must
 * take the fields in the order the saver wrote them, as only the length tells where a block ends.
 */
#include "engine/storage/catalog_saved_form.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

namespace {

constexpr win::UINT kCopyPiece = 2048;

}  // namespace

void SaveCatalogFile(mfc::CArchive& archive, mfc::CMemFile& file, const char* tag, win::BYTE kind) {
  archive.Write(tag, 4);
  archive << kind << static_cast<win::DWORD>(file.GetLength());
  // The copy starts at the file's current position, so without the rewind fewer bytes than the
  // stored length could follow.
  file.SeekToBegin();
  win::BYTE piece[kCopyPiece];
  for (win::UINT got; (got = file.Read(piece, kCopyPiece)) > 0;)
    archive.Write(piece, got);
}

void LoadCatalogFile(mfc::CArchive& archive, mfc::CMemFile& file, const char* tag, win::BYTE kind) {
  char read_tag[4];
  if (archive.Read(read_tag, 4) != 4)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::endOfFile);
  win::BYTE read_kind = 0;
  archive >> read_kind;
  // Checked before the file is emptied, so a mismatch leaves its old bytes in place.
  if (std::memcmp(read_tag, tag, 4) != 0 || read_kind != kind)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::DWORD length = 0;
  archive >> length;
  // The length is only believed as far as the archive delivers: the file grows piece by piece.
  file.SetLength(0);
  file.SeekToBegin();
  win::BYTE piece[kCopyPiece];
  for (win::DWORD done = 0; done < length;) {
    // A length of 5000 is read as 2048, 2048 and 904, which leaves a following block unread in the
    // archive.
    win::UINT want = static_cast<win::UINT>(std::min<win::DWORD>(length - done, kCopyPiece));
    if (archive.Read(piece, want) != want)
      mfc::AfxThrowArchiveException(mfc::CArchiveException::endOfFile);
    file.Write(piece, want);
    done += want;
  }
  file.SeekToBegin();
}
