#include "platform/win/share_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/machine/machine_root.h"
#include "platform/win/files.h"

namespace win {
namespace {

// Far beyond any real file's data; byte k + 0..2 held access, k + 3..5 denied sharing.
constexpr off_t kBase = 0x7FFFFFFF00000000LL;
enum Kind { kRead = 0, kWrite = 1, kDelete = 2 };

bool Locked(int fd, off_t offset) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
    return false;
  return probe.l_type != F_UNLCK;
}

void Hold(int fd, off_t offset) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

ShareGate::ShareGate() {
  auto store = machine::StateFolder(machine::CurrentRoot());
  std::error_code ec;
  std::filesystem::create_directories(store, ec);
  fd_ = ::open((store / ":share-gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0)
    ::flock(fd_, LOCK_EX);
}

ShareGate::~ShareGate() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool ShareAllowed(int fd, const ShareRequest& request) {
  const bool wants[] = {request.read, request.write, request.del};
  const DWORD share_bits[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
  for (int kind = kRead; kind <= kDelete; ++kind) {
    if (wants[kind] && Locked(fd, kBase + 3 + kind))
      return false;
    if (!(request.share_mode & share_bits[kind]) && Locked(fd, kBase + kind))
      return false;
  }
  return true;
}

void RecordShare(int fd, const ShareRequest& request) {
  const bool wants[] = {request.read, request.write, request.del};
  const DWORD share_bits[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
  for (int kind = kRead; kind <= kDelete; ++kind) {
    if (wants[kind])
      Hold(fd, kBase + kind);
    if (!(request.share_mode & share_bits[kind]))
      Hold(fd, kBase + 3 + kind);
  }
}

}  // namespace win
