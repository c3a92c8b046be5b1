#include "script/file_archive.h"

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "shared/time/system_file_time.h"

namespace script {

FileArchive::FileArchive(std::string path) : path_(std::move(path)) {}

FileArchive::~FileArchive() {
  if (IsOpen()) {
    open_count_ = 1;
    Close();
  }
}

bool FileArchive::Open(Mode mode) {
  if (IsOpen()) {
    ++open_count_;
    return true;
  }
  if (mode == Mode::kRead) {
    file_ = win::CreateFile(path_.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                            win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    file_ = win::CreateFile(path_.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                            win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (!IsOpen())
    return false;
  open_count_ = 1;
  pending_.clear();
  pending_position_ = 0;
  SetLoading(mode == Mode::kRead);
  return true;
}

void FileArchive::Flush() {
  if (pending_.empty())
    return;
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  win::DWORD written = 0;
  const bool ok = win::WriteFile(file_, pending_.data(), static_cast<win::DWORD>(pending_.size()),
                                 &written, nullptr);
  const size_t count = pending_.size();
  pending_position_ += written;
  pending_.clear();
  if (!ok)
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  if (written != count)
    throw ArchiveException(ArchiveException::kDiskFull, this, win::ERROR_HANDLE_DISK_FULL);
}

void FileArchive::Close() {
  if (!IsOpen() || --open_count_ > 0)
    return;
  try {
    Flush();
  } catch (const ArchiveException&) {
    // Close cannot report; the writer learns of the failure from its own Flush.
  }
  win::CloseHandle(file_);
  file_ = win::INVALID_HANDLE_VALUE;
}

bool FileArchive::DeleteFile() {
  return !path_.empty() && win::DeleteFile(path_.c_str());
}

int64_t FileArchive::GetLength() {
  win::LARGE_INTEGER size{};
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  if (!win::GetFileSizeEx(file_, &size))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  return size.QuadPart;
}

void FileArchive::Read(void* buffer, uint32_t count) {
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  Flush();
  win::DWORD read = 0;
  if (!win::ReadFile(file_, buffer, count, &read, nullptr))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  pending_position_ += read;
  if (read != count)
    throw ArchiveException(ArchiveException::kEndOfFile, this, win::ERROR_HANDLE_EOF);
}

void FileArchive::Write(const void* buffer, uint32_t count) {
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  pending_.insert(pending_.end(), bytes, bytes + count);
  if (pending_.size() >= kBufferSize)
    Flush();
}

int64_t FileArchive::Seek(int64_t distance, int origin) {
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  if (distance == 0 && origin == 1 && !pending_.empty()) {
    // Where the next write goes, without writing out what is buffered.
    ResetClassTables();
    return pending_position_ + static_cast<int64_t>(pending_.size());
  }
  Flush();
  win::LARGE_INTEGER move{};
  move.QuadPart = distance;
  win::LARGE_INTEGER position{};
  if (!win::SetFilePointerEx(file_, move, &position, static_cast<win::DWORD>(origin)))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  ResetClassTables();
  pending_position_ = position.QuadPart;
  return position.QuadPart;
}

Talvora::SystemFileTime FileArchive::GetFileTimes(const std::string& path) {
  Talvora::SystemFileTime times;
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return times;
  win::FILETIME created{};
  win::FILETIME accessed{};
  win::FILETIME written{};
  if (win::GetFileTime(file, &created, &accessed, &written)) {
    using Talvora::SystemFileTime;
    using Talvora::SystemTime;
    times.Time(SystemFileTime::kCreationTime, SystemTime(created, SystemTime::kUtc))
        .Time(SystemFileTime::kLastAccessTime, SystemTime(accessed, SystemTime::kUtc))
        .Time(SystemFileTime::kLastWriteTime, SystemTime(written, SystemTime::kUtc));
  }
  win::CloseHandle(file);
  return times;
}

}  // namespace script
