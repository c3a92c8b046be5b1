/*
 * Routes file calls to the wired components: to the format when there is one, which works in
 * stream offsets, otherwise straight to the access, which works in positions of the current
 * medium's file. Wire() must have supplied an access before use, as it is called without a null
 * test. MarkOpen and MarkClosed keep the open flag, path and title in step.
 */
#include "engine/kyvfile/media_control.h"

#include "engine/kyvfile/quor_file.h"
#include "platform/mfc/exception.h"

win::UINT MediaControl::Read(void* buffer, win::UINT count) {
  if (count == 0)
    return 0;
  return Format() ? Format()->Read(buffer, count) : Access()->Read(buffer, count);
}

void MediaControl::Write(const void* buffer, win::UINT count) {
  if (count == 0)
    return;
  const win::UINT written =
      Format() ? Format()->Write(buffer, count) : Access()->Write(buffer, count);
  // Write returns nothing, so a short count can reach the caller only as an exception.
  if (written != count)
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, GetFilePath());
}

win::ULONGLONG MediaControl::Seek(win::LONGLONG offset, win::UINT from) {
  return Seek64(offset, from);
}

win::ULONGLONG MediaControl::Seek64(win::LONGLONG offset, win::UINT from) {
  // A format takes only begin or current for `from`; its -1 turns into all ones in the cast.
  if (Format())
    return static_cast<win::ULONGLONG>(Format()->Seek(static_cast<win::ULONGLONG>(offset), from));
  return Access()->Seek64(offset, from);
}

win::ULONGLONG MediaControl::GetPosition() const {
  return const_cast<MediaControl*>(this)->Seek64(0, current);
}

win::ULONGLONG MediaControl::GetLength() const {
  return const_cast<MediaControl*>(this)->GetLength64();
}

win::ULONGLONG MediaControl::GetLength64() {
  if (Format())
    return Format()->GetLength();
  // Without a format the length is found by seeking to the end, so the position is saved first and
  // restored for the next read or write.
  const win::ULONGLONG position = Access()->Seek64(0, current);
  const win::ULONGLONG length = Access()->Seek64(0, end);
  Access()->Seek64(static_cast<win::LONGLONG>(position), begin);
  return length;
}

void MediaControl::SetLength(win::ULONGLONG length) {
  if (Format())
    mfc::AfxThrowFileException(mfc::CFileException::genericException, -1, GetFilePath());
  Access()->SetLength(static_cast<win::DWORD>(length));
}

void MediaControl::Flush() {
  if (Format())
    Format()->Flush();
  else
    Access()->Flush();
}

void MediaControl::Close() {
  // Closing in a destructor makes sure the medium is closed even when the format's Close throws.
  struct CloseMedium {
    ~CloseMedium() { control->Access()->Close(); }
    MediaControl* control;
  } close_medium{this};
  MarkClosed();
  if (Format())
    Format()->Close();
}

void MediaControl::Abort() {
  Access()->Abort();
  MarkClosed();
}

bool MediaControl::VerifyChecksum() {
  return Format() ? Format()->VisitRemainingMedia() : true;
}

// The caller's size limit is ignored; all ones is passed on in its place, so no file-size limit
// applies here.
win::ULONGLONG MediaControl::GetFreeSpace(SystemError* reason,
                                          win::ULONGLONG,
                                          win::DWORD margin_kb) {
  return QuorFile::RoomOnVolume(GetFilePath(), Seek64(0, current), reason, ~win::ULONGLONG{0},
                                margin_kb);
}

void MediaControl::MarkOpen() {
  open_ = true;
  SetFilePath(Access()->GetFilePath());
  file_title_ = Access()->GetFileTitle();
}

void MediaControl::MarkClosed() {
  open_ = false;
  SetFilePath({});
  file_title_.clear();
}
