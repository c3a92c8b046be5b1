#include "platform/win/file_mapping.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/win/error.h"
#include "platform/win/file_object.h"
#include "platform/win/handle_table.h"
#include "platform/win/host_error.h"
#include "platform/win/named_objects.h"
#include "platform/win/volume_space.h"

namespace win {
namespace {

namespace fs = std::filesystem;

class MappingObject : public KernelObject {
 public:
  MappingObject(int fd, ULONGLONG size, bool writable, std::shared_ptr<FileObject> file)
      : fd_(fd), size_(size), writable_(writable), file_(std::move(file)) {}
  // A paging-file mapping owns its descriptor (and its shared lock on the backing file); a file
  // mapping uses the file's.
  ~MappingObject() override {
    if (!file_)
      ::close(fd_);
  }

  int fd() const { return fd_; }
  ULONGLONG size() const { return size_; }
  bool writable() const { return writable_; }

 private:
  int fd_;
  ULONGLONG size_;
  bool writable_;
  std::shared_ptr<FileObject> file_;
};

struct View {
  SIZE_T bytes;
  std::shared_ptr<MappingObject> mapping;
};

std::mutex views_mutex;
std::map<const char*, View>& Views() {
  static std::map<const char*, View> views;
  return views;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Holds the machine-wide lock under which named mappings are made, opened and judged alive.
class MappingGate {
 public:
  MappingGate() {
    fs::create_directories(Folder());
    fd_ = ::open((Folder() / ":gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0)
      ::flock(fd_, LOCK_EX);
  }
  ~MappingGate() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  MappingGate(const MappingGate&) = delete;
  MappingGate& operator=(const MappingGate&) = delete;

  static fs::path Folder() { return machine::StateFolder(machine::CurrentRoot()) / "mappings"; }

  // Object names are case-sensitive; the backing file is named by the name's bytes in hex.
  static fs::path BackingFile(const std::string& name) {
    std::string file = "mapping-";
    char hex[3];
    for (unsigned char c : name) {
      std::snprintf(hex, sizeof hex, "%02X", c);
      file += hex;
    }
    return Folder() / file;
  }

 private:
  int fd_ = -1;
};

// Opens the backing file of a named mapping and takes a shared hold on it. `fresh` tells whether
// no process held it before (its contents are then undefined and must be reset).
int HoldBacking(const std::string& name, bool create, bool* fresh) {
  int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = ::open(MappingGate::BackingFile(name).c_str(), flags, 0600);
  if (fd < 0)
    return -1;
  *fresh = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (*fresh && !create) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

HANDLE CreatePagingMapping(ULONGLONG size, bool writable, const char* name) {
  if (!name) {
    if (size == 0)
      return Fail(ERROR_INVALID_PARAMETER);
    int fd = ::memfd_create("vrnl-mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      DWORD error = ErrorFromErrno(errno);
      if (fd >= 0)
        ::close(fd);
      return Fail(error);
    }
    return InsertHandle(std::make_shared<MappingObject>(fd, size, writable, nullptr));
  }
  auto key = NamespaceName(name);
  if (!key)
    return nullptr;
  MappingGate gate;
  bool fresh = false;
  int fd = HoldBacking(*key, true, &fresh);
  if (fd < 0)
    return Fail(ErrorFromErrno(errno));
  struct stat info {};
  ::fstat(fd, &info);
  ULONGLONG existing = static_cast<ULONGLONG>(info.st_size);
  if (fresh) {
    if (size == 0) {
      ::close(fd);
      return Fail(ERROR_INVALID_PARAMETER);
    }
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      DWORD error = ErrorFromErrno(errno);
      ::close(fd);
      return Fail(error);
    }
    existing = size;
  }
  ::flock(fd, LOCK_SH);
  HANDLE handle = InsertHandle(std::make_shared<MappingObject>(fd, existing, writable, nullptr));
  SetLastError(fresh ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file,
                         const SECURITY_ATTRIBUTES*,
                         DWORD protect,
                         DWORD maximum_size_high,
                         DWORD maximum_size_low,
                         const char* name) {
  DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY)
    return Fail(ERROR_INVALID_PARAMETER);
  bool writable = page == PAGE_READWRITE;
  ULONGLONG size = (static_cast<ULONGLONG>(maximum_size_high) << 32) | maximum_size_low;
  if (file == INVALID_HANDLE_VALUE)
    return CreatePagingMapping(size, writable, name);

  auto object = LookupFile(file);
  if (!object)
    return nullptr;
  if (object->is_directory || !object->can_read || (writable && !object->can_write))
    return Fail(ERROR_ACCESS_DENIED);
  struct stat info {};
  if (::fstat(object->fd(), &info) != 0)
    return Fail(ErrorFromErrno(errno));
  ULONGLONG file_size = static_cast<ULONGLONG>(info.st_size);
  if (size == 0) {
    if (file_size == 0)
      return Fail(ERROR_FILE_INVALID);
    size = file_size;
  } else if (size > file_size) {
    if (!object->can_write)
      return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (!FitsFreeSpace(object->drive(), object->fd(), size - file_size))
      return Fail(ERROR_DISK_FULL);
    if (::ftruncate(object->fd(), static_cast<off_t>(size)) != 0)
      return Fail(ErrorFromErrno(errno));
  }
  return InsertHandle(std::make_shared<MappingObject>(object->fd(), size, writable, object));
}

HANDLE OpenFileMapping(DWORD desired_access, BOOL, const char* name) {
  if (!name)
    return Fail(ERROR_INVALID_PARAMETER);
  auto key = NamespaceName(name);
  if (!key)
    return nullptr;
  MappingGate gate;
  bool fresh = false;
  int fd = HoldBacking(*key, false, &fresh);
  if (fd < 0)
    return Fail(ERROR_FILE_NOT_FOUND);
  ::flock(fd, LOCK_SH);
  struct stat info {};
  ::fstat(fd, &info);
  bool writable = desired_access & (FILE_MAP_WRITE | FILE_MAP_ALL_ACCESS);
  return InsertHandle(
      std::make_shared<MappingObject>(fd, static_cast<ULONGLONG>(info.st_size), writable, nullptr));
}

void* MapViewOfFile(HANDLE mapping,
                    DWORD desired_access,
                    DWORD offset_high,
                    DWORD offset_low,
                    SIZE_T bytes) {
  auto object = LookupHandleAs<MappingObject>(mapping);
  if (!object)
    return nullptr;
  ULONGLONG offset = (static_cast<ULONGLONG>(offset_high) << 32) | offset_low;
  if (offset % kAllocationGranularity)
    return Fail(ERROR_MAPPED_ALIGNMENT);
  bool copy = desired_access == FILE_MAP_COPY;
  bool write = (desired_access & FILE_MAP_WRITE) && !copy;
  if (write && !object->writable())
    return Fail(ERROR_ACCESS_DENIED);
  if (offset > object->size() || (bytes && bytes > object->size() - offset))
    return Fail(ERROR_ACCESS_DENIED);
  if (bytes == 0)
    bytes = static_cast<SIZE_T>(object->size() - offset);
  if (bytes == 0)
    return Fail(ERROR_ACCESS_DENIED);
  int protection = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void* base = ::mmap(nullptr, bytes, protection, copy ? MAP_PRIVATE : MAP_SHARED, object->fd(),
                      static_cast<off_t>(offset));
  if (base == MAP_FAILED)
    return Fail(ErrorFromErrno(errno));
  std::lock_guard lock(views_mutex);
  Views()[static_cast<const char*>(base)] = View{bytes, object};
  return base;
}

BOOL UnmapViewOfFile(const void* base) {
  std::lock_guard lock(views_mutex);
  auto it = Views().find(static_cast<const char*>(base));
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  ::munmap(const_cast<char*>(it->first), it->second.bytes);
  Views().erase(it);
  return TRUE;
}

BOOL FlushViewOfFile(const void* base, SIZE_T bytes) {
  const char* address = static_cast<const char*>(base);
  std::lock_guard lock(views_mutex);
  auto it = Views().upper_bound(address);
  if (it == Views().begin()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  const char* end = it->first + it->second.bytes;
  if (address >= end) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  const long page = ::sysconf(_SC_PAGESIZE);
  const char* start = it->first + ((address - it->first) / page) * page;
  const char* stop = bytes == 0 || address + bytes > end ? end : address + bytes;
  if (::msync(const_cast<char*>(start), static_cast<std::size_t>(stop - start), MS_SYNC) != 0)
    return FailFromErrno();
  return TRUE;
}

}  // namespace win
