#include "script/file_archive.h"

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace script {

FileArchive::FileArchive(std::string path) : path_(std::move(path)) {}

FileArchive::~FileArchive() {
  if (IsOpen())
    win::CloseHandle(file_);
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
  SetLoading(mode == Mode::kRead);
  return true;
}

void FileArchive::Close() {
  if (!IsOpen() || --open_count_ > 0)
    return;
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
  win::DWORD read = 0;
  if (!win::ReadFile(file_, buffer, count, &read, nullptr))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  if (read != count)
    throw ArchiveException(ArchiveException::kEndOfFile, this, win::ERROR_HANDLE_EOF);
}

void FileArchive::Write(const void* buffer, uint32_t count) {
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  win::DWORD written = 0;
  if (!win::WriteFile(file_, buffer, count, &written, nullptr))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  if (written != count)
    throw ArchiveException(ArchiveException::kDiskFull, this, win::ERROR_HANDLE_DISK_FULL);
}

int64_t FileArchive::Seek(int64_t distance, int origin) {
  if (!IsOpen())
    throw ArchiveException(ArchiveException::kNotOpen, this);
  win::LARGE_INTEGER move{};
  move.QuadPart = distance;
  win::LARGE_INTEGER position{};
  if (!win::SetFilePointerEx(file_, move, &position, static_cast<win::DWORD>(origin)))
    throw ArchiveException(ArchiveException::kFileCallFailed, this, win::GetLastError());
  ResetClassTables();
  return position.QuadPart;
}

uint64_t FileArchive::GetLastWriteTime(const std::string& path) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return 0;
  win::FILETIME written{};
  const bool ok = win::GetFileTime(file, nullptr, nullptr, &written);
  win::CloseHandle(file);
  return ok ? (uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime) : 0;
}

}  // namespace script
