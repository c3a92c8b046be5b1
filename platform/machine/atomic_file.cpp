#include "platform/machine/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>

namespace machine {
namespace {

// "<name>.tmp<pid>.<n>": the writer's process id lets a later writer tell a leftover of a dead
// process from a file still being written; <n> keeps two threads of one process apart.
constexpr std::string_view kTemporaryMark = ".tmp";

std::filesystem::path TemporaryOf(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  return file.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "." +
         std::to_string(counter++);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t done = ::write(fd, data.data(), data.size());
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0) {
      if (done == 0)
        errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool Running(pid_t pid) {
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file,
                         std::string_view data,
                         Durability durability) {
  const bool flush = durability == Durability::kOnDisk;
  auto temporary = TemporaryOf(file);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, data) && (!flush || ::fsync(fd) == 0);
  int saved_errno = errno;
  ::close(fd);
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = saved_errno;
    return false;
  }
  // The rename itself reaches the disk only with the folder.
  if (flush)
    SyncFolder(file.parent_path());
  return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
  std::string prefix = file.filename().string() + std::string(kTemporaryMark);
  std::error_code ec;
  auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    pid_t pid = 0;
    auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || stop == rest.data() || *stop != '.' || Running(pid))
      continue;
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace machine
