// The kernel object behind a file handle.
#ifndef PLATFORM_WIN_FILE_OBJECT_H_
#define PLATFORM_WIN_FILE_OBJECT_H_

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win/handle_table.h"
#include "platform/win/types.h"

namespace win {

class FileObject : public KernelObject {
 public:
  FileObject(int fd, std::filesystem::path host, std::string windows_path, char drive);
  ~FileObject() override;

  int fd() const { return fd_; }
  const std::filesystem::path& host() const { return host_; }
  const std::string& windows_path() const { return windows_path_; }
  char drive() const { return drive_; }

  bool can_read = false;
  bool can_write = false;
  bool is_directory = false;
  bool delete_on_close = false;
  // Serializes position changes with the reads and writes that use the position.
  std::mutex mutex;

 private:
  int fd_;
  std::filesystem::path host_;
  std::string windows_path_;
  char drive_;
};

// The file object behind `handle`, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace win

#endif  // PLATFORM_WIN_FILE_OBJECT_H_
