/*
 * Gives access to the file of one medium and keeps its own count of the position and the end, so
 * that a write can be cut to what the volume still holds. Open resets these counts and notes the
 * volume's type and file system, which TrimsWrites and GetFreeSpace go by. Write, Read, Seek64 and
 * SetLength keep the counts in step with the file. Write returns the number of bytes it took,
 * which may be less than asked, and the caller has to deal with the rest.
 */
#include "engine/kyvfile/quor_file_spanning.h"

#include <algorithm>

#include "engine/kyvfile/quor_file.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/volumes.h"
#include "shared/errors/string_utility.h"
#include "shared/errors/system_error.h"
#include "shared/files/volume_access.h"

namespace {

constexpr win::ULONGLONG kRemovableReserve = 1024;
constexpr win::ULONGLONG kCdRomReserveBase = 131072;
constexpr win::ULONGLONG kCdRomReserveFactor = 5;
constexpr char kCdFileSystem[] = "CDUDF";
constexpr win::DWORD kFileSystemNameSize = 8;

}  // namespace

QuorFileSpanning::QuorFileSpanning() = default;
QuorFileSpanning::~QuorFileSpanning() = default;

bool QuorFileSpanning::Open(std::string_view file_name,
                            win::UINT open_flags,
                            mfc::CFileException* error) {
  file_ = std::make_unique<QuorFile>();
  written_ = false;
  position_ = 0;
  end_ = 0;
  seek_extension_ = 0;
  if (!file_->Open(file_name, open_flags, error))
    return false;
  end_ = file_->GetLength();
  VolumeAccess volume(file_->GetFilePath());
  volume_type_ = volume.Type();
  char name[kFileSystemNameSize] = {};
  // If the name cannot be read it stays empty, and a network volume then counts as an ordinary
  // one.
  file_system_.clear();
  if (win::GetVolumeInformation(volume.Root().c_str(), nullptr, 0, nullptr, nullptr, nullptr, name,
                                kFileSystemNameSize)) {
    file_system_ = name;
  }
  return true;
}

void QuorFileSpanning::Close() {
  if (!file_ || !file_->IsOpen())
    return;
  if (written_)
    file_->Flush();
  written_ = false;
  file_->Close();
}

void QuorFileSpanning::Abort() {
  if (file_)
    file_->Abort();
}

void QuorFileSpanning::Flush() {
  // Writes go straight to the file; it is made durable once, when it is closed.
}

bool QuorFileSpanning::IsCdFileSystem() const {
  return StringUtility::CompareNoCase(file_system_, kCdFileSystem) == 0;
}

bool QuorFileSpanning::TrimsWrites() const {
  switch (volume_type_) {
    case VolumeAccess::kRemovable:
    case VolumeAccess::kCdRom:
    case VolumeAccess::kFloppy:
      return true;
    case VolumeAccess::kRemote:
      return IsCdFileSystem();
    default:
      return false;
  }
}

win::UINT QuorFileSpanning::Write(const void* data, win::UINT length) {
  // Overwriting bytes before end_ takes no new space, so they are added to the room: with 5000
  // bytes usable, end_ at 1000 and position_ at 400, up to 5600 bytes may be written. Seek64 moves
  // end_ along when it passes it, which keeps the subtraction from wrapping.
  if (TrimsWrites()) {
    // The whole 64-bit free space counts: a medium with 4 GiB or more free is not full.
    const win::ULONGLONG room = GetFreeSpace(nullptr) + end_ - position_;
    if (room < length)
      length = static_cast<win::UINT>(room);
  }
  if (length == 0)
    return 0;
  file_->Write(data, length);
  written_ = true;
  position_ += length;
  end_ = std::max(end_, position_);
  return length;
}

win::UINT QuorFileSpanning::Read(void* buffer, win::UINT length) {
  win::UINT read = 0;
  try {
    read = file_->Read(buffer, length);
  } catch (const mfc::CFileException&) {
    // A failed read is reported as 0 bytes, and position_ stays as it was.
    return 0;
  }
  position_ += read;
  return read;
}

win::ULONGLONG QuorFileSpanning::Seek(win::LONG offset, win::UINT from) {
  return Seek64(offset, from);
}

win::ULONGLONG QuorFileSpanning::Seek64(win::LONGLONG offset, win::UINT from) {
  position_ = file_->Seek64(offset, from);
  // Seeking past the end grows the file at once. With end_ at 1000, a seek to 1500 adds 500 to
  // seek_extension_, which raises the reserve GetFreeSpace keeps on CD-ROMs.
  if (position_ > end_) {
    seek_extension_ += position_ - end_;
    end_ = position_;
    if (!win::SetEndOfFile(file_->GetHandle()))
      mfc::CFileException::ThrowOsError(static_cast<win::LONG>(win::GetLastError()),
                                        file_->GetFilePath());
  }
  return position_;
}

win::ULONGLONG QuorFileSpanning::GetFreeSpace(const std::string* path) {
  // The volume queries may change the last error, so it is saved here and put back at the end for
  // a caller that still wants to look at it.
  const SystemError last = SystemError::Last();
  VolumeAccess volume(path ? *path : file_->GetFilePath());
  std::uint64_t free_bytes = 0;
  std::uint64_t total_bytes = 0;
  volume.GetSpace(&free_bytes, &total_bytes);
  int type = volume.Type();
  if (type == VolumeAccess::kRemote && IsCdFileSystem())
    type = VolumeAccess::kCdRom;
  win::ULONGLONG usable = 0;
  switch (type) {
    case VolumeAccess::kRemovable:
    case VolumeAccess::kFloppy:
      usable = free_bytes > kRemovableReserve ? free_bytes - kRemovableReserve : 0;
      break;
    case VolumeAccess::kCdRom: {
      // The factor applies to the whole sum: without seek growth 5 * 131072 = 655360 bytes are
      // kept back, with 10000 bytes of growth 5 * 141072 = 705360.
      const win::ULONGLONG reserve = kCdRomReserveFactor * (seek_extension_ + kCdRomReserveBase);
      usable = free_bytes > reserve ? free_bytes - reserve : 0;
      break;
    }
    case VolumeAccess::kRemote:
    case VolumeAccess::kFixed:
    case VolumeAccess::kRamDisk:
      usable = free_bytes;
      break;
    default:
      break;
  }
  SystemError::SetLast(last);
  return usable;
}

void QuorFileSpanning::SetLength(win::DWORD length) {
  file_->SetLength(length);
  written_ = true;
  end_ = length;
  // The file pointer goes to the new end, so that position_, end_ and the file agree again.
  position_ = file_->Seek64(length, mfc::CFile::begin);
}

win::ULONGLONG QuorFileSpanning::GetLength() {
  return file_->GetLength();
}

std::string QuorFileSpanning::GetFilePath() const {
  return file_ ? file_->GetFilePath() : std::string();
}

std::string QuorFileSpanning::GetFileName() const {
  return file_ ? file_->GetFileName() : std::string();
}

std::string QuorFileSpanning::GetFileTitle() const {
  std::string name = GetFileName();
  // Only the last extension is cut: "a.b.kyv" gives "a.b", while ".kyv" stays whole because its
  // dot is the first character.
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

mfc::CFile* QuorFileSpanning::GetFile() {
  return file_ && file_->IsOpen() ? file_.get() : nullptr;
}
