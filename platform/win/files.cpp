#include "platform/win/files.h"

#include "platform/win/file_security.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/device_io.h"
#include "platform/win/error.h"
#include "platform/win/file_metadata.h"
#include "platform/win/file_object.h"
#include "platform/win/file_security.h"
#include "platform/win/file_time.h"
#include "platform/win/host_error.h"
#include "platform/win/object_security.h"
#include "platform/win/path_resolver.h"
#include "platform/win/share_lock.h"
#include "platform/win/volume_space.h"

namespace win {
namespace {

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY;

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

ShareRequest RequestFor(DWORD access, DWORD share_mode) {
  ShareRequest request;
  request.read = access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
  request.write = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  request.del = access & (DELETE | GENERIC_ALL);
  request.share_mode = share_mode;
  return request;
}

HANDLE OpenDirectory(const ResolvedPath& resolved) {
  int fd = ::open(resolved.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return FailHandle(ErrorFromErrno(errno));
  auto object = std::make_shared<FileObject>(fd, resolved.host, resolved.windows.Text(),
                                             resolved.windows.drive);
  object->is_directory = true;
  return InsertHandle(object);
}

// The file behind `handle` for reading or writing its data: opened with `right`, and no folder.
std::shared_ptr<FileObject> LookupFileFor(HANDLE handle, bool FileObject::*right) {
  auto object = LookupFile(handle);
  if (object && (!((*object).*right) || object->is_directory)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return object;
}

// What CreateFile opens: a file, or a named stream of one (whose bytes are kept apart from the
// file, and whose file's record holds its attributes and security).
struct OpenedEntry {
  const ResolvedPath* file;
  std::filesystem::path host;
  std::string windows_text;
  bool exists = false;
  bool stream = false;
};

HANDLE OpenEntry(const OpenedEntry& entry,
                 DWORD desired_access,
                 DWORD share_mode,
                 DWORD creation_disposition,
                 DWORD flags_and_attributes) {
  ShareRequest request = RequestFor(desired_access, share_mode);
  bool exists = entry.exists;
  if (exists && creation_disposition == CREATE_NEW)
    return FailHandle(ERROR_FILE_EXISTS);
  if (!exists &&
      (creation_disposition == OPEN_EXISTING || creation_disposition == TRUNCATE_EXISTING))
    return FailHandle(ERROR_FILE_NOT_FOUND);
  bool truncate =
      creation_disposition == CREATE_ALWAYS || creation_disposition == TRUNCATE_EXISTING;
  if (creation_disposition == TRUNCATE_EXISTING && !request.write)
    return FailHandle(ERROR_INVALID_PARAMETER);
  DWORD given = flags_and_attributes & kKeptAttributes;
  if (exists || entry.stream) {
    FileMetadata metadata = GetFileMetadataWithoutShortName(entry.file->host);
    if (!AccessAllowed(metadata.security, desired_access, SecuredKind::kFile))
      return FailHandle(ERROR_ACCESS_DENIED);
    DWORD stored = metadata.attributes;
    if ((stored & FILE_ATTRIBUTE_READONLY) && (request.write || request.del || truncate))
      return FailHandle(ERROR_ACCESS_DENIED);
    // Replacing a hidden or system file needs those attributes to be given again.
    DWORD guarded = stored & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (!entry.stream && creation_disposition == CREATE_ALWAYS && (given & guarded) != guarded)
      return FailHandle(ERROR_ACCESS_DENIED);
  }

  int flags = O_CLOEXEC | (request.write || truncate ? O_RDWR : O_RDONLY);
  if (!exists)
    flags |= O_CREAT | O_EXCL;
  int fd = ::open(entry.host.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && creation_disposition != CREATE_NEW) {
    // Created by someone else meanwhile: open theirs as Windows would.
    exists = true;
    fd = ::open(entry.host.c_str(), flags & ~(O_CREAT | O_EXCL));
  }
  if (fd < 0)
    return FailHandle(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
  bool created = !exists;
  if (created)
    NoteNewEntry(entry.host);

  if (request.read || request.write || request.del) {
    ShareGate gate;
    if (!ShareAllowed(fd, request)) {
      ::close(fd);
      if (created) {
        ::unlink(entry.host.c_str());
      }
      return FailHandle(ERROR_SHARING_VIOLATION);
    }
    RecordShare(fd, request);
  }
  if (truncate && exists && ::ftruncate(fd, 0) != 0) {
    DWORD error = ErrorFromErrno(errno);
    ::close(fd);
    return FailHandle(error);
  }
  if (!entry.stream && (created || creation_disposition == CREATE_ALWAYS)) {
    DWORD attributes = given | FILE_ATTRIBUTE_ARCHIVE;
    if (created) {
      RecordNewFile(entry.host, attributes);
    } else {
      UpdateFileMetadata(entry.host,
                         [&](FileMetadata& metadata) { metadata.attributes = attributes; });
    }
  }
  auto object =
      std::make_shared<FileObject>(fd, entry.host, entry.windows_text, entry.file->windows.drive);
  object->can_read = request.read;
  object->can_write = request.write;
  object->delete_on_close = flags_and_attributes & FILE_FLAG_DELETE_ON_CLOSE;
  HANDLE handle = InsertHandle(object);
  bool reopened =
      exists && (creation_disposition == CREATE_ALWAYS || creation_disposition == OPEN_ALWAYS);
  SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// A named stream: its file is made first when missing, as Windows does.
HANDLE OpenStream(const char* file_name,
                  DWORD desired_access,
                  DWORD share_mode,
                  DWORD creation_disposition,
                  DWORD flags_and_attributes) {
  auto stream = ResolveStreamPath(file_name);
  if (!stream)
    return INVALID_HANDLE_VALUE;
  if (!stream->file.parent_exists)
    return FailHandle(ERROR_PATH_NOT_FOUND);
  if (stream->file.is_directory)
    return FailHandle(ERROR_ACCESS_DENIED);
  if (!stream->file.exists) {
    if (creation_disposition == OPEN_EXISTING || creation_disposition == TRUNCATE_EXISTING)
      return FailHandle(ERROR_FILE_NOT_FOUND);
    HANDLE made = CreateFile(stream->file.windows.Text().c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, flags_and_attributes & kKeptAttributes, nullptr);
    if (made == INVALID_HANDLE_VALUE)
      return INVALID_HANDLE_VALUE;
    CloseHandle(made);
    stream = ResolveStreamPath(file_name);
    if (!stream)
      return INVALID_HANDLE_VALUE;
  }
  std::error_code ec;
  std::filesystem::create_directories(stream->host.parent_path(), ec);
  return OpenEntry({&stream->file, stream->host, stream->file.windows.Text() + ":" + stream->name,
                    stream->exists, true},
                   desired_access, share_mode, creation_disposition, flags_and_attributes);
}

}  // namespace

HANDLE CreateFile(const char* file_name,
                  DWORD desired_access,
                  DWORD share_mode,
                  const SECURITY_ATTRIBUTES*,
                  DWORD creation_disposition,
                  DWORD flags_and_attributes,
                  HANDLE) {
  if (!file_name || creation_disposition < CREATE_NEW || creation_disposition > TRUNCATE_EXISTING)
    return FailHandle(ERROR_INVALID_PARAMETER);
  if (IsDeviceName(file_name))
    return OpenDevice(file_name);
  if (NamesStream(file_name))
    return OpenStream(file_name, desired_access, share_mode, creation_disposition,
                      flags_and_attributes);
  auto resolved = ResolvePath(file_name);
  if (!resolved)
    return INVALID_HANDLE_VALUE;
  if (!resolved->parent_exists)
    return FailHandle(ERROR_PATH_NOT_FOUND);
  if (resolved->is_directory) {
    if (!(flags_and_attributes & FILE_FLAG_BACKUP_SEMANTICS) ||
        creation_disposition == CREATE_NEW || creation_disposition == CREATE_ALWAYS ||
        creation_disposition == TRUNCATE_EXISTING)
      return FailHandle(resolved->windows.components.empty() ? ERROR_PATH_NOT_FOUND
                                                             : ERROR_ACCESS_DENIED);
    if (!AccessAllowed(GetFileMetadataWithoutShortName(resolved->host).security, desired_access,
                       SecuredKind::kFile))
      return FailHandle(ERROR_ACCESS_DENIED);
    return OpenDirectory(*resolved);
  }
  if (resolved->windows.components.empty())
    return FailHandle(ERROR_PATH_NOT_FOUND);
  // A new file needs the right to add files to its folder.
  if (!resolved->exists && creation_disposition != OPEN_EXISTING &&
      creation_disposition != TRUNCATE_EXISTING &&
      !AccessAllowed(GetFileMetadataWithoutShortName(resolved->host.parent_path()).security,
                     FILE_ADD_FILE, SecuredKind::kFile))
    return FailHandle(ERROR_ACCESS_DENIED);
  return OpenEntry({&*resolved, resolved->host, resolved->windows.Text(), resolved->exists, false},
                   desired_access, share_mode, creation_disposition, flags_and_attributes);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD to_read, DWORD* read, OVERLAPPED*) {
  if (read)
    *read = 0;
  auto object = LookupFileFor(file, &FileObject::can_read);
  if (!object)
    return FALSE;
  std::lock_guard lock(object->mutex);
  DWORD total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < to_read) {
    ssize_t got = ::read(object->fd(), bytes + total, to_read - total);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return FailFromErrno();
    if (got == 0)
      break;
    total += static_cast<DWORD>(got);
  }
  if (read)
    *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD to_write, DWORD* written, OVERLAPPED*) {
  if (written)
    *written = 0;
  auto object = LookupFileFor(file, &FileObject::can_write);
  if (!object)
    return FALSE;
  std::lock_guard lock(object->mutex);
  off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
  struct stat info {};
  if (position < 0 || ::fstat(object->fd(), &info) != 0)
    return FailFromErrno();
  off_t end = position + static_cast<off_t>(to_write);
  if (end > info.st_size && !FitsFreeSpace(object->drive(), object->fd(), end - info.st_size)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  DWORD total = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (total < to_write) {
    ssize_t put = ::write(object->fd(), bytes + total, to_write - total);
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0) {
      if (written)
        *written = total;
      return FailFromErrno();
    }
    total += static_cast<DWORD>(put);
  }
  if (written)
    *written = total;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE file,
                      LARGE_INTEGER distance,
                      LARGE_INTEGER* new_position,
                      DWORD move_method) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  std::lock_guard lock(object->mutex);
  off_t base = 0;
  if (move_method == FILE_CURRENT) {
    base = ::lseek(object->fd(), 0, SEEK_CUR);
    // Asking where the file stands moves nothing: no second call to set it there again.
    if (base >= 0 && distance.QuadPart == 0) {
      if (new_position)
        new_position->QuadPart = base;
      return TRUE;
    }
  } else if (move_method == FILE_END) {
    struct stat info {};
    if (::fstat(object->fd(), &info) != 0)
      return FailFromErrno();
    base = info.st_size;
  } else if (move_method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG target = static_cast<LONGLONG>(base) + distance.QuadPart;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (::lseek(object->fd(), static_cast<off_t>(target), SEEK_SET) < 0)
    return FailFromErrno();
  if (new_position)
    new_position->QuadPart = target;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD move_method) {
  LARGE_INTEGER move;
  if (distance_high)
    move.QuadPart = (static_cast<LONGLONG>(*distance_high) << 32) | static_cast<DWORD>(distance);
  else
    move.QuadPart = distance;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file, move, &position, move_method))
    return INVALID_SET_FILE_POINTER;
  if (distance_high)
    *distance_high = static_cast<LONG>(position.QuadPart >> 32);
  else if (position.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position.QuadPart);
}

BOOL SetEndOfFile(HANDLE file) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  if (!object->can_write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard lock(object->mutex);
  off_t position = ::lseek(object->fd(), 0, SEEK_CUR);
  struct stat info {};
  if (position < 0 || ::fstat(object->fd(), &info) != 0)
    return FailFromErrno();
  if (position > info.st_size &&
      !FitsFreeSpace(object->drive(), object->fd(), position - info.st_size)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return ::ftruncate(object->fd(), position) == 0 ? TRUE : FailFromErrno();
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  struct stat info {};
  if (::fstat(object->fd(), &info) != 0)
    return FailFromErrno();
  size->QuadPart = info.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* size_high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size))
    return INVALID_FILE_SIZE;
  if (size_high)
    *size_high = static_cast<DWORD>(size.QuadPart >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size.QuadPart);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  struct stat info {};
  if (::fstat(object->fd(), &info) != 0)
    return FailFromErrno();
  FileMetadata metadata = GetFileMetadataWithoutShortName(object->host());
  *information = BY_HANDLE_FILE_INFORMATION{};
  information->dwFileAttributes = metadata.attributes;
  if (S_ISDIR(info.st_mode))
    information->dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!information->dwFileAttributes)
    information->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  information->ftCreationTime = metadata.creation;
  information->ftLastAccessTime = FileTimeFromTimespec(info.st_atim);
  information->ftLastWriteTime = FileTimeFromTimespec(info.st_mtim);
  information->dwVolumeSerialNumber = VolumeSerialOf(object->drive());
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(info.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(info.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(info.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(info.st_ino);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  return ::fsync(object->fd()) == 0 ? TRUE : FailFromErrno();
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  struct stat info {};
  if (::fstat(object->fd(), &info) != 0)
    return FailFromErrno();
  if (creation)
    *creation = GetFileMetadataWithoutShortName(object->host()).creation;
  if (last_access)
    *last_access = FileTimeFromTimespec(info.st_atim);
  if (last_write)
    *last_write = FileTimeFromTimespec(info.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE file,
                 const FILETIME* creation,
                 const FILETIME* last_access,
                 const FILETIME* last_write) {
  auto object = LookupFile(file);
  if (!object)
    return FALSE;
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (last_access && FileTimeValue(*last_access) != 0)
    times[0] = TimespecFromFileTime(*last_access);
  if (last_write && FileTimeValue(*last_write) != 0)
    times[1] = TimespecFromFileTime(*last_write);
  if (::futimens(object->fd(), times) != 0)
    return FailFromErrno();
  if (creation && FileTimeValue(*creation) != 0) {
    UpdateFileMetadata(object->host(),
                       [&](FileMetadata& metadata) { metadata.creation = *creation; });
  }
  return TRUE;
}

}  // namespace win
