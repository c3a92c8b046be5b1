#include "platform/win/file_object.h"

#include <unistd.h>

#include "platform/win/file_metadata.h"

namespace win {

FileObject::FileObject(int fd, std::filesystem::path host, std::string windows_path, char drive)
    : fd_(fd), host_(std::move(host)), windows_path_(std::move(windows_path)), drive_(drive) {}

FileObject::~FileObject() {
  if (delete_on_close && ::unlink(host_.c_str()) == 0)
    ForgetFile(host_);
  ::close(fd_);
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  return LookupHandleAs<FileObject>(handle);
}

}  // namespace win
