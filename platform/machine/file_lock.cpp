#include "platform/machine/file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/machine/machine_root.h"

namespace machine {
namespace {

// This process's id, kept current across fork() without asking the kernel at every lock.
pid_t CurrentPid() {
  static pid_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return ::getpid();
  }();
  return pid;
}

}  // namespace

FileLock::FileLock(std::filesystem::path file) : file_(std::move(file)) {}

FileLock::~FileLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

void FileLock::LockShared() {
  Lock(LOCK_SH);
}

void FileLock::LockExclusive() {
  Lock(LOCK_EX);
}

void FileLock::Lock(int operation) {
  if (fd_ >= 0 && owner_ != CurrentPid()) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(file_.parent_path(), ec);
      fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd_ < 0)
      throw MachineError("cannot open lock file " + file_.string() + ": " + std::strerror(errno));
    owner_ = CurrentPid();
  }
  while (::flock(fd_, operation) != 0) {
    if (errno != EINTR)
      throw MachineError("cannot lock " + file_.string() + ": " + std::strerror(errno));
  }
}

void FileLock::Unlock() {
  if (fd_ >= 0 && owner_ == CurrentPid())
    ::flock(fd_, LOCK_UN);
}

FileLockGuard::FileLockGuard(FileLock& lock, bool exclusive) : lock_(lock) {
  if (exclusive)
    lock_.LockExclusive();
  else
    lock_.LockShared();
}

FileLockGuard::~FileLockGuard() {
  lock_.Unlock();
}

}  // namespace machine
