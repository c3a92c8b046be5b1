// The calls of files.h that act on names rather than handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/host_error.h"
#include "platform/win/path_resolver.h"
#include "platform/win/share_lock.h"
#include "platform/win/token.h"

namespace win {
namespace {

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD AttributesOf(const ResolvedPath& resolved) {
  if (resolved.windows.components.empty())
    return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = GetFileMetadataWithoutShortName(resolved.host).attributes;
  if (resolved.is_directory)
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  struct stat link {};
  if (::lstat(resolved.host.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Whether a file may be deleted or renamed now: no open of it denies delete sharing.
bool DeleteShareAllowed(const std::filesystem::path& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return true;
  ShareRequest request;
  request.del = true;
  request.share_mode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool allowed = ShareAllowed(fd, request);
  ::close(fd);
  return allowed;
}

// A named stream goes; its file stays.
BOOL DeleteStream(const char* file_name) {
  auto stream = ResolveStreamPath(file_name);
  if (!stream)
    return FALSE;
  if (!stream->exists)
    return Fail(stream->file.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (GetFileMetadataWithoutShortName(stream->file.host).attributes & FILE_ATTRIBUTE_READONLY)
    return Fail(ERROR_ACCESS_DENIED);
  ShareGate gate;
  if (!DeleteShareAllowed(stream->host))
    return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(stream->host.c_str()) != 0)
    return FailFromErrno();
  return TRUE;
}

bool SameEntry(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

BOOL CopyContents(HANDLE from, HANDLE to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
      return FALSE;
    if (got == 0)
      return TRUE;
    DWORD put = 0;
    if (!WriteFile(to, buffer.data(), got, &put, nullptr))
      return FALSE;
  }
}

}  // namespace

DWORD GetFileAttributes(const char* file_name) {
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(*resolved);
}

BOOL GetFileAttributesEx(const char* file_name, GET_FILEEX_INFO_LEVELS level, void* information) {
  if (level != GetFileExInfoStandard || !information)
    return Fail(ERROR_INVALID_PARAMETER);
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return FALSE;
  struct stat info {};
  if (::stat(resolved->host.c_str(), &info) != 0)
    return FailFromErrno();
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  *data = WIN32_FILE_ATTRIBUTE_DATA{};
  data->dwFileAttributes = AttributesOf(*resolved);
  data->ftCreationTime = resolved->windows.components.empty()
                             ? FileTimeFromTimespec(info.st_mtim)
                             : GetFileMetadata(resolved->host).creation;
  data->ftLastAccessTime = FileTimeFromTimespec(info.st_atim);
  data->ftLastWriteTime = FileTimeFromTimespec(info.st_mtim);
  if (!S_ISDIR(info.st_mode)) {
    data->nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(info.st_size) >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.st_size);
  }
  return TRUE;
}

BOOL SetFileAttributes(const char* file_name, DWORD attributes) {
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return FALSE;
  if (resolved->windows.components.empty())
    return Fail(ERROR_ACCESS_DENIED);
  UpdateFileMetadata(resolved->host, [&](FileMetadata& metadata) {
    metadata.attributes = attributes & kSettableAttributes;
  });
  return TRUE;
}

BOOL DeleteFile(const char* file_name) {
  if (file_name && NamesStream(file_name))
    return DeleteStream(file_name);
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return FALSE;
  if (resolved->is_directory)
    return Fail(ERROR_ACCESS_DENIED);
  if (GetFileMetadataWithoutShortName(resolved->host).attributes & FILE_ATTRIBUTE_READONLY)
    return Fail(ERROR_ACCESS_DENIED);
  ShareGate gate;
  if (!DeleteShareAllowed(resolved->host))
    return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(resolved->host.c_str()) != 0)
    return FailFromErrno();
  ForgetFile(resolved->host);
  return TRUE;
}

BOOL CopyFile(const char* existing, const char* new_name, BOOL fail_if_exists) {
  auto source = ResolveExistingPath(existing);
  if (!source)
    return FALSE;
  if (source->is_directory)
    return Fail(ERROR_ACCESS_DENIED);
  if (!new_name)
    return Fail(ERROR_INVALID_PARAMETER);
  FileMetadata source_metadata = GetFileMetadata(source->host);
  HANDLE from =
      CreateFile(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (from == INVALID_HANDLE_VALUE)
    return FALSE;
  HANDLE to =
      CreateFile(new_name, GENERIC_WRITE, 0, nullptr, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS,
                 source_metadata.attributes & ~FILE_ATTRIBUTE_READONLY, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    CloseHandle(from);
    return Fail(error);
  }
  BOOL copied = CopyContents(from, to);
  DWORD error = GetLastError();
  if (copied) {
    FILETIME last_write{};
    GetFileTime(from, nullptr, nullptr, &last_write);
    SetFileTime(to, nullptr, nullptr, &last_write);
  }
  CloseHandle(to);
  CloseHandle(from);
  if (!copied) {
    // Windows removes what it wrote of a copy that failed.
    DeleteFile(new_name);
    return Fail(error);
  }
  auto target = ResolvePath(new_name);
  if (target) {
    UpdateFileMetadata(target->host, [&](FileMetadata& metadata) {
      metadata.attributes = source_metadata.attributes | FILE_ATTRIBUTE_ARCHIVE;
    });
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFile(const char* existing, const char* new_name) {
  return MoveFileEx(existing, new_name, MOVEFILE_COPY_ALLOWED);
}

namespace {

BOOL MoveFileNow(const char* existing, const char* new_name, DWORD flags) {
  auto source = ResolveExistingPath(existing);
  if (!source)
    return FALSE;
  if (source->windows.components.empty())
    return Fail(ERROR_ACCESS_DENIED);
  auto target = ResolvePath(new_name);
  if (!target)
    return FALSE;
  if (!target->parent_exists)
    return Fail(ERROR_PATH_NOT_FOUND);
  bool same_entry = target->exists && SameEntry(source->host, target->host);
  std::filesystem::path target_host = target->host;
  if (same_entry) {
    // A change of case only: the entry takes the name as given.
    auto given = ParseWindowsPath(new_name);
    if (given && !given->components.empty())
      target_host = target->host.parent_path() / AnsiToUtf8(given->components.back());
  }
  if (target->exists && !same_entry) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || target->is_directory || source->is_directory)
      return Fail(ERROR_ALREADY_EXISTS);
    if (GetFileMetadataWithoutShortName(target->host).attributes & FILE_ATTRIBUTE_READONLY)
      return Fail(ERROR_ACCESS_DENIED);
  }
  if (source->windows.drive != target->windows.drive) {
    if (source->is_directory || !(flags & MOVEFILE_COPY_ALLOWED))
      return Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyFile(existing, new_name, !(flags & MOVEFILE_REPLACE_EXISTING)))
      return FALSE;
    if (!DeleteFile(existing)) {
      DWORD error = GetLastError();
      DeleteFile(new_name);
      return Fail(error);
    }
    return TRUE;
  }
  {
    ShareGate gate;
    if (!source->is_directory && !DeleteShareAllowed(source->host))
      return Fail(ERROR_SHARING_VIOLATION);
    if (target->exists && !same_entry && !DeleteShareAllowed(target->host))
      return Fail(ERROR_SHARING_VIOLATION);
    if (::rename(source->host.c_str(), target_host.c_str()) != 0)
      return FailFromErrno();
  }
  NoteNewEntry(target_host);
  MoveFileMetadata(source->host, target_host);
  return TRUE;
}

}  // namespace

BOOL MoveFileEx(const char* existing, const char* new_name, DWORD flags) {
  if (existing && (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
    // The list of the next boot is the machine's: only administrators may add to it.
    if (!IsAdministrator())
      return Fail(ERROR_ACCESS_DENIED);
    return RecordPendingRename(existing, new_name, flags);
  }
  if (!existing || !new_name)
    return Fail(ERROR_INVALID_PARAMETER);
  return MoveFileNow(existing, new_name, flags);
}

BOOL CreateDirectory(const char* path_name, const SECURITY_ATTRIBUTES*) {
  if (!path_name)
    return Fail(ERROR_INVALID_PARAMETER);
  auto resolved = ResolvePath(path_name);
  if (!resolved)
    return FALSE;
  if (resolved->windows.components.empty())
    return Fail(ERROR_ACCESS_DENIED);
  if (resolved->exists)
    return Fail(ERROR_ALREADY_EXISTS);
  if (!resolved->parent_exists)
    return Fail(ERROR_PATH_NOT_FOUND);
  if (::mkdir(resolved->host.c_str(), 0755) != 0)
    return FailFromErrno();
  NoteNewEntry(resolved->host);
  RecordNewFile(resolved->host, 0);
  return TRUE;
}

BOOL RemoveDirectory(const char* path_name) {
  auto resolved = ResolveExistingPath(path_name);
  if (!resolved)
    return FALSE;
  if (!resolved->is_directory)
    return Fail(ERROR_DIRECTORY);
  if (resolved->windows.components.empty() ||
      (GetFileMetadataWithoutShortName(resolved->host).attributes & FILE_ATTRIBUTE_READONLY))
    return Fail(ERROR_ACCESS_DENIED);
  // A linked folder goes as a link, leaving what it points at.
  struct stat link {};
  const bool is_link = ::lstat(resolved->host.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if ((is_link ? ::unlink(resolved->host.c_str()) : ::rmdir(resolved->host.c_str())) != 0)
    return FailFromErrno();
  ForgetFile(resolved->host);
  return TRUE;
}

}  // namespace win
