// A lock shared by every process of a machine root: flock on a lock file, so it belongs to the
// open file and is released when the process ends, whatever way it ends.
#ifndef PLATFORM_MACHINE_FILE_LOCK_H_
#define PLATFORM_MACHINE_FILE_LOCK_H_

#include <sys/types.h>

#include <filesystem>

namespace machine {

class FileLock {
 public:
  explicit FileLock(std::filesystem::path file);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Blocks until the lock is held; throws MachineError when the lock file cannot be opened.
  // A child made by fork() opens the file again, so it never shares its parent's lock.
  void LockShared();
  void LockExclusive();
  void Unlock();

 private:
  void Lock(int operation);

  std::filesystem::path file_;
  int fd_ = -1;
  pid_t owner_ = 0;
};

// Holds a FileLock for a scope.
class FileLockGuard {
 public:
  FileLockGuard(FileLock& lock, bool exclusive);
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;
  ~FileLockGuard();

 private:
  FileLock& lock_;
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_FILE_LOCK_H_
