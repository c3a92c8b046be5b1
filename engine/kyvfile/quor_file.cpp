/*
 * Moves, reads and writes through a raw Win32 handle and turns a failed call into a
 * CFileException. All seeking ends in SeekHandle, which joins the two 32-bit halves of the file
 * pointer; the position and length queries are seeks too, so they share that one pointer with Read
 * and Write. RoomOnVolume works out how long a file may grow from the volume's free space, its
 * type and the caller's limit, and GetFreeSpace calls it with the file's own path and position.
 */
#include "engine/kyvfile/quor_file.h"

#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/errors/system_error.h"
#include "shared/files/volume_access.h"
#include "shared/time/operating_system_info.h"

namespace {

constexpr win::ULONGLONG kFixedDriveReserve = 0x100000;
// Network volumes smaller than this keep no extra reserve.
constexpr win::ULONGLONG kLargeNetworkVolume = 0xC800000;
// What a first Windows 95 release is taken to have free on a network volume that answers 0.
constexpr win::ULONGLONG kUnansweredNetworkFreeSpace = 0x7FFFFFFF;

}  // namespace

win::ULONGLONG QuorFile::SeekHandle(win::LONGLONG offset, win::UINT from) const {
  win::LONG high = static_cast<win::LONG>(offset >> 32);
  // A low half of 0xFFFFFFFF also belongs to valid positions such as 0x1FFFFFFFF, so only the last
  // error tells them from a failure. It is cleared first, or an error left by an earlier call
  // would be taken for this one's.
  win::SetLastError(win::ERROR_SUCCESS);
  const win::DWORD low =
      win::SetFilePointer(GetHandle(), static_cast<win::LONG>(offset), &high, from);
  if (low == win::INVALID_SET_FILE_POINTER) {
    if (win::DWORD error = win::GetLastError())
      mfc::CFileException::ThrowOsError(static_cast<win::LONG>(error));
  }
  return static_cast<win::ULONGLONG>(static_cast<win::DWORD>(high)) << 32 | low;
}

win::ULONGLONG QuorFile::Seek(win::LONGLONG offset, win::UINT from) {
  return Seek64(offset, from);
}

win::ULONGLONG QuorFile::Seek64(win::LONGLONG offset, win::UINT from) {
  return SeekHandle(offset, from);
}

win::ULONGLONG QuorFile::GetPosition() const {
  return SeekHandle(0, current);
}

win::UINT QuorFile::Read(void* buffer, win::UINT count) {
  if (count == 0)
    return 0;
  win::DWORD read = 0;
  if (!win::ReadFile(GetHandle(), buffer, count, &read, nullptr))
    mfc::CFileException::ThrowOsError(static_cast<win::LONG>(win::GetLastError()));
  last_read_count_ = read;
  return read;
}

void QuorFile::Write(const void* buffer, win::UINT count) {
  if (count == 0)
    return;
  win::DWORD written = 0;
  if (!win::WriteFile(GetHandle(), buffer, count, &written, nullptr))
    mfc::CFileException::ThrowOsError(static_cast<win::LONG>(win::GetLastError()), GetFilePath());
  last_write_count_ = written;
  if (written != count)
    mfc::AfxThrowFileException(mfc::CFileException::diskFull, -1, GetFilePath());
}

win::ULONGLONG QuorFile::GetLength() const {
  const win::ULONGLONG position = SeekHandle(0, current);
  const win::ULONGLONG end = SeekHandle(0, CFile::end);
  // Measuring has moved the pointer to the end; without this step the next Read or Write would
  // start there.
  SeekHandle(static_cast<win::LONGLONG>(position), begin);
  return end;
}

win::ULONGLONG QuorFile::GetFreeSpace(SystemError* reason,
                                      win::ULONGLONG size_limit,
                                      win::DWORD margin_kb) {
  return RoomOnVolume(GetFilePath(), Seek64(0, current), reason, size_limit, margin_kb);
}

win::ULONGLONG QuorFile::RoomOnVolume(const std::string& path,
                                      win::ULONGLONG position,
                                      SystemError* reason,
                                      win::ULONGLONG size_limit,
                                      win::DWORD margin_kb) {
  // The result counts from the start of the file, not from the position. A fixed drive with 10 MiB
  // free, a position of 100 MiB and no margin gives 110 MiB less a reserve of 1 MiB and 1 MiB, so
  // 108 MiB if size_limit is not lower.
  win::ULONGLONG reserve = static_cast<win::ULONGLONG>(margin_kb) * 1024 + position / 100;
  VolumeAccess volume(path);
  win::ULONGLONG free_bytes = 0;
  win::ULONGLONG total_bytes = 0;
  volume.GetSpace(&free_bytes, &total_bytes);
  const int type = volume.Type();
  if (free_bytes == 0 && total_bytes == 0 && type == VolumeAccess::kRemote &&
      OperatingSystemInfo().GetOSType() == OperatingSystemInfo::kWindows95) {
    free_bytes = kUnansweredNetworkFreeSpace;
  }
  win::ULONGLONG room = free_bytes + position;
  switch (type) {
    case VolumeAccess::kRemovable:
    case VolumeAccess::kCdRom:
    case VolumeAccess::kFloppy:
      room = ~win::ULONGLONG{0};
      break;
    case VolumeAccess::kFixed:
      reserve += kFixedDriveReserve;
      break;
    case VolumeAccess::kRemote:
      if (total_bytes >= kLargeNetworkVolume)
        reserve += kFixedDriveReserve;
      break;
    default:
      break;
  }
  // A tie goes to the disk: the reason is ERROR_HANDLE_EOF only when size_limit is strictly the
  // lower bound.
  const bool disk_binds = room <= size_limit;
  const win::ULONGLONG limit = disk_binds ? room : size_limit;
  if (reason)
    *reason = disk_binds ? win::ERROR_DISK_FULL : win::ERROR_HANDLE_EOF;
  return limit > reserve ? limit - reserve : 0;
}
