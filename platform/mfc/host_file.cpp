#include "platform/mfc/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/error.h"
#include "platform/win/path_resolver.h"

namespace mfc {
namespace {

win::DWORD ErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return win::ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return win::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return win::ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return win::ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return win::ERROR_DISK_FULL;
    case EBADF:
      return win::ERROR_INVALID_HANDLE;
    case EINVAL:
      return win::ERROR_INVALID_PARAMETER;
    case EIO:
      return win::ERROR_GEN_FAILURE;
    default:
      return win::ERROR_GEN_FAILURE;
  }
}

}  // namespace

win::DWORD HostFile::Open(std::string_view path,
                          win::UINT open_flags,
                          std::unique_ptr<HostFile>* file,
                          std::string* full_path) {
  auto resolved = win::ResolvePath(path);
  if (!resolved)
    return win::GetLastError();
  bool create = open_flags & 0x1000;
  bool keep = open_flags & 0x2000;
  if (!resolved->parent_exists)
    return win::ERROR_PATH_NOT_FOUND;
  if (resolved->is_directory)
    return win::ERROR_ACCESS_DENIED;
  if (!resolved->exists && !create)
    return win::ERROR_FILE_NOT_FOUND;
  int flags = O_CLOEXEC;
  switch (open_flags & 0x3) {
    case 0:
      flags |= O_RDONLY;
      break;
    case 1:
      flags |= O_WRONLY;
      break;
    default:
      flags |= O_RDWR;
      break;
  }
  if (create)
    flags |= O_CREAT | (keep ? 0 : O_TRUNC);
  int descriptor = ::open(resolved->host.c_str(), flags, 0666);
  if (descriptor < 0)
    return ErrorOf(errno);
  file->reset(new HostFile(descriptor));
  *full_path = resolved->windows.Text();
  return win::ERROR_SUCCESS;
}

HostFile::~HostFile() {
  ::close(descriptor_);
}

win::DWORD HostFile::Read(void* buffer, win::UINT count, win::UINT* read) {
  *read = 0;
  while (*read < count) {
    ssize_t got = ::read(descriptor_, static_cast<char*>(buffer) + *read, count - *read);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return ErrorOf(errno);
    if (got == 0)
      break;
    *read += static_cast<win::UINT>(got);
  }
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::Write(const void* buffer, win::UINT count) {
  win::UINT done = 0;
  while (done < count) {
    ssize_t put = ::write(descriptor_, static_cast<const char*>(buffer) + done, count - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0)
      return ErrorOf(errno);
    done += static_cast<win::UINT>(put);
  }
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::Seek(win::LONGLONG offset, win::UINT from, win::ULONGLONG* position) {
  int whence = from == 0 ? SEEK_SET : from == 1 ? SEEK_CUR : SEEK_END;
  if (from > 2)
    return win::ERROR_INVALID_PARAMETER;
  off_t base = 0;
  if (whence != SEEK_SET) {
    base = ::lseek(descriptor_, 0, whence);
    if (base < 0)
      return ErrorOf(errno);
  }
  if (offset < 0 && -offset > base)
    return win::ERROR_NEGATIVE_SEEK;
  off_t result = ::lseek(descriptor_, base + offset, SEEK_SET);
  if (result < 0)
    return ErrorOf(errno);
  *position = static_cast<win::ULONGLONG>(result);
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::GetLength(win::ULONGLONG* length) const {
  struct stat info;
  if (::fstat(descriptor_, &info) != 0)
    return ErrorOf(errno);
  *length = static_cast<win::ULONGLONG>(info.st_size);
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::SetLength(win::ULONGLONG length) {
  if (::ftruncate(descriptor_, static_cast<off_t>(length)) != 0)
    return ErrorOf(errno);
  return win::ERROR_SUCCESS;
}

win::DWORD HostFile::Flush() {
  if (::fsync(descriptor_) != 0 && errno != EINVAL)
    return ErrorOf(errno);
  return win::ERROR_SUCCESS;
}

}  // namespace mfc
