// A file (or a piece of the paging file shared by name) mapped into memory: open, map, grow or
// cut, flush. Failures throw a MemoryFileException of the step that failed.
#ifndef SHARED_FILES_MEMORY_FILE_H_
#define SHARED_FILES_MEMORY_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/files.h"

class MemoryFileException {
 public:
  explicit MemoryFileException(win::DWORD error) : error_(error) {}
  virtual ~MemoryFileException() = default;
  win::DWORD GetError() const { return error_; }

 private:
  win::DWORD error_;
};

class FileMemFileException : public MemoryFileException {
  using MemoryFileException::MemoryFileException;
};
class MapMemFileException : public MemoryFileException {
  using MemoryFileException::MemoryFileException;
};
class ViewMemFileException : public MemoryFileException {
  using MemoryFileException::MemoryFileException;
};

class MemoryFile {
 public:
  // Without a file name the mapping lives in the paging file. A view size of 0 maps to the end.
  MemoryFile(const char* file_name,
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
             win::DWORD view_size);
  // Duplicates the other's handles and maps a view of its own.
  MemoryFile(const MemoryFile& other);
  MemoryFile& operator=(const MemoryFile& other);
  virtual ~MemoryFile();

  void* GetAddress() const { return view_; }
  // Grows or cuts a file-backed mapping; a smaller size cuts the file.
  void SetSize(std::uint64_t size);
  std::uint64_t GetSize();
  win::DWORD GetFileSize(win::DWORD* high = nullptr);
  win::DWORD GetViewSize();
  bool Flush(const void* address = nullptr, win::DWORD bytes = 0);

 private:
  void CreateMapping();
  void MapView();
  void CloseAll();
  void CopyFrom(const MemoryFile& other);
  win::DWORD Protection() const;
  win::DWORD ViewAccess() const;

  win::DWORD desired_access_ = 0;
  win::HANDLE file_ = nullptr;
  std::optional<std::string> mapping_name_;
  std::uint64_t maximum_size_ = 0;
  win::HANDLE mapping_ = nullptr;
  std::uint64_t view_offset_ = 0;
  win::DWORD view_size_ = 0;
  void* view_ = nullptr;
  win::BY_HANDLE_FILE_INFORMATION information_{};
};

#endif  // SHARED_FILES_MEMORY_FILE_H_
