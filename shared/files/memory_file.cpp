#include "shared/files/memory_file.h"

#include "platform/win/error.h"
#include "platform/win/file_mapping.h"
#include "platform/win/handle_table.h"
#include "platform/win/process.h"

namespace {

win::DWORD Low(std::uint64_t value) {
  return static_cast<win::DWORD>(value);
}
win::DWORD High(std::uint64_t value) {
  return static_cast<win::DWORD>(value >> 32);
}
std::uint64_t Join(win::DWORD low, win::DWORD high) {
  return (std::uint64_t{high} << 32) | low;
}

win::HANDLE Duplicate(win::HANDLE handle) {
  if (!handle)
    return nullptr;
  win::HANDLE copy = nullptr;
  win::HANDLE process = win::GetCurrentProcess();
  if (!win::DuplicateHandle(process, handle, process, &copy, 0, win::TRUE,
                            win::DUPLICATE_SAME_ACCESS))
    throw FileMemFileException(win::GetLastError());
  return copy;
}

}  // namespace

MemoryFile::MemoryFile(const char* file_name,
                       win::DWORD desired_access,
                       const win::SECURITY_ATTRIBUTES* security,
                       win::DWORD flags_and_attributes,
                       win::DWORD share_mode,
                       win::DWORD creation_disposition,
                       const char* mapping_name,
                       win::DWORD maximum_size_low,
                       win::DWORD maximum_size_high,
                       win::DWORD view_offset_low,
                       win::DWORD view_offset_high,
                       win::DWORD view_size)
    : desired_access_(desired_access),
      maximum_size_(Join(maximum_size_low, maximum_size_high)),
      view_offset_(Join(view_offset_low, view_offset_high)),
      view_size_(view_size) {
  if (mapping_name)
    mapping_name_ = mapping_name;
  if (file_name) {
    file_ = win::CreateFile(file_name, desired_access, share_mode, security, creation_disposition,
                            flags_and_attributes, nullptr);
    if (file_ == win::INVALID_HANDLE_VALUE) {
      file_ = nullptr;
      throw FileMemFileException(win::GetLastError());
    }
  }
  try {
    CreateMapping();
    MapView();
  } catch (...) {
    CloseAll();
    throw;
  }
}

MemoryFile::MemoryFile(const MemoryFile& other) {
  try {
    CopyFrom(other);
  } catch (...) {
    CloseAll();
    throw;
  }
}

MemoryFile& MemoryFile::operator=(const MemoryFile& other) {
  if (this != &other) {
    CloseAll();
    CopyFrom(other);
  }
  return *this;
}

MemoryFile::~MemoryFile() {
  CloseAll();
}

void MemoryFile::CopyFrom(const MemoryFile& other) {
  desired_access_ = other.desired_access_;
  mapping_name_ = other.mapping_name_;
  maximum_size_ = other.maximum_size_;
  view_offset_ = other.view_offset_;
  view_size_ = other.view_size_;
  information_ = other.information_;
  file_ = Duplicate(other.file_);
  mapping_ = Duplicate(other.mapping_);
  MapView();
}

void MemoryFile::CloseAll() {
  if (view_)
    win::UnmapViewOfFile(view_);
  view_ = nullptr;
  if (mapping_)
    win::CloseHandle(mapping_);
  mapping_ = nullptr;
  if (file_)
    win::CloseHandle(file_);
  file_ = nullptr;
}

win::DWORD MemoryFile::Protection() const {
  if (desired_access_ & win::GENERIC_WRITE)
    return win::PAGE_READWRITE;
  if (desired_access_ & win::GENERIC_READ)
    return win::PAGE_READONLY;
  return 0;
}

win::DWORD MemoryFile::ViewAccess() const {
  if (desired_access_ & win::GENERIC_WRITE)
    return desired_access_ & win::GENERIC_READ ? win::FILE_MAP_READ | win::FILE_MAP_WRITE
                                               : win::FILE_MAP_WRITE;
  if (desired_access_ & win::GENERIC_READ)
    return win::FILE_MAP_READ;
  return 0;
}

void MemoryFile::CreateMapping() {
  mapping_ = win::CreateFileMapping(file_ ? file_ : win::INVALID_HANDLE_VALUE, nullptr,
                                    Protection(), High(maximum_size_), Low(maximum_size_),
                                    mapping_name_ ? mapping_name_->c_str() : nullptr);
  if (!mapping_)
    throw MapMemFileException(win::GetLastError());
}

void MemoryFile::MapView() {
  if (!mapping_)
    throw ViewMemFileException(win::ERROR_INVALID_HANDLE);
  view_ =
      win::MapViewOfFile(mapping_, ViewAccess(), High(view_offset_), Low(view_offset_), view_size_);
  if (!view_)
    throw ViewMemFileException(win::GetLastError());
}

void MemoryFile::SetSize(std::uint64_t size) {
  if (!file_ || !view_)
    throw FileMemFileException(1);
  win::UnmapViewOfFile(view_);
  view_ = nullptr;
  win::CloseHandle(mapping_);
  mapping_ = nullptr;
  if (size < maximum_size_ || (maximum_size_ == 0 && size < GetSize())) {
    win::LONG high = 0;
    win::DWORD low = win::SetFilePointer(file_, 0, &high, win::FILE_CURRENT);
    std::uint64_t position = Join(low, static_cast<win::DWORD>(high));
    win::LONG new_high = static_cast<win::LONG>(High(size));
    win::SetFilePointer(file_, static_cast<win::LONG>(Low(size)), &new_high, win::FILE_BEGIN);
    win::SetEndOfFile(file_);
    if (position < size) {
      win::LONG old_high = static_cast<win::LONG>(High(position));
      win::SetFilePointer(file_, static_cast<win::LONG>(Low(position)), &old_high, win::FILE_BEGIN);
    }
  }
  maximum_size_ = size;
  CreateMapping();
  MapView();
}

std::uint64_t MemoryFile::GetSize() {
  if (!file_)
    return maximum_size_;
  if (!win::GetFileInformationByHandle(file_, &information_))
    return 0;
  return Join(information_.nFileSizeLow, information_.nFileSizeHigh);
}

win::DWORD MemoryFile::GetFileSize(win::DWORD* high) {
  std::uint64_t size = GetSize();
  if (high)
    *high = High(size);
  return Low(size);
}

win::DWORD MemoryFile::GetViewSize() {
  if (view_size_)
    return view_size_;
  std::uint64_t size = GetSize();
  std::uint64_t rest = size > view_offset_ ? size - view_offset_ : 0;
  return rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<win::DWORD>(rest);
}

bool MemoryFile::Flush(const void* address, win::DWORD bytes) {
  return win::FlushViewOfFile(address ? address : view_, bytes) != 0;
}
