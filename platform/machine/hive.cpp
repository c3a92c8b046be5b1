#include "platform/machine/hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/machine/atomic_file.h"
#include "platform/machine/file_lock.h"
#include "platform/machine/hive_change.h"

namespace machine {
namespace {

bool ReadWholeFile(const std::filesystem::path& file,
                   off_t from,
                   std::string* out,
                   std::string* error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  out->clear();
  char buffer[65536];
  off_t offset = from;
  while (true) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      *error = file.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0)
      break;
    out->append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  ::close(fd);
  return true;
}

}  // namespace

bool Hive::FileId::operator==(const FileId& other) const {
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

Hive::FileId Hive::Identify(const std::filesystem::path& file) {
  FileId id;
  struct stat st;
  if (::stat(file.c_str(), &st) != 0)
    return id;
  id.exists = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modified = st.st_mtim;
  return id;
}

Hive::Hive(std::filesystem::path file,
           FileLock* lock,
           HiveHeader header,
           std::filesystem::path journal)
    : file_(std::move(file)),
      journal_(journal.empty() ? std::filesystem::path(file_.string() + ".journal")
                               : std::move(journal)),
      lock_(lock),
      header_(std::move(header)),
      root_(std::make_unique<RegKey>(u"")) {}

Hive::Hive() : root_(std::make_unique<RegKey>(u"")), loaded_(true) {}

Hive::~Hive() {
  CloseJournal();
}

bool Hive::Sync() {
  if (in_memory())
    return true;
  if (loaded_ && Identify(file_) == hive_id_) {
    FileId journal_id = Identify(journal());
    off_t size = journal_id.exists ? journal_id.size : 0;
    ino_t inode = journal_id.exists ? journal_id.inode : 0;
    if (size == journal_seen_ && inode == journal_inode_)
      return !broken_;
  }
  FileLockGuard guard(*lock_, false);
  return SyncLocked();
}

bool Hive::SyncLocked() {
  FileId journal_id = Identify(journal());
  ino_t inode = journal_id.exists ? journal_id.inode : 0;
  off_t size = journal_id.exists ? journal_id.size : 0;
  if (inode != journal_write_inode_)
    CloseJournal();
  bool replaced = !loaded_ || !(Identify(file_) == hive_id_) ||
                  (journal_inode_ != 0 && inode != journal_inode_) || size < journal_applied_;
  if (replaced && !Reload())
    return false;
  if (!replaced && !broken_ && inode == journal_inode_ && size == journal_seen_)
    return true;
  return Replay();
}

void Hive::CloseJournal() {
  if (journal_fd_ >= 0)
    ::close(journal_fd_);
  journal_fd_ = -1;
  journal_write_inode_ = 0;
}

bool Hive::Reload() {
  FileId id = Identify(file_);
  std::unique_ptr<RegKey> root;
  HiveHeader header = header_;
  if (id.exists) {
    std::string text, error;
    if (!ReadWholeFile(file_, 0, &text, &error)) {
      broken_ = true;
      error_ = "cannot read " + error;
      return false;
    }
    try {
      root = ParseHive(text, file_.string(), &header);
    } catch (const HiveFormatError& e) {
      broken_ = true;
      error_ = e.what();
      return false;
    }
  } else {
    root = std::make_unique<RegKey>(u"");
  }
  root_ = std::move(root);
  ++generation_;
  header_ = std::move(header);
  hive_id_ = id;
  loaded_ = true;
  journal_inode_ = 0;
  journal_seen_ = 0;
  journal_applied_ = 0;
  journal_lines_ = 0;
  return true;
}

bool Hive::Replay() {
  FileId journal_id = Identify(journal());
  if (!journal_id.exists) {
    journal_inode_ = 0;
    journal_seen_ = 0;
    journal_applied_ = 0;
    journal_lines_ = 0;
    broken_ = false;
    return true;
  }
  std::string text, error;
  if (!ReadWholeFile(journal(), journal_applied_, &text, &error)) {
    broken_ = true;
    error_ = "cannot read " + error;
    return false;
  }
  std::size_t pos = 0;
  while (true) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos)
      break;  // an entry still being written, or left half-written by a process that died
    ++journal_lines_;
    try {
      ApplyChange(*root_, ParseChange(std::string_view(text).substr(pos, end - pos)));
      ++generation_;
    } catch (const std::invalid_argument& e) {
      broken_ = true;
      error_ = journal().string() + ":" + std::to_string(journal_lines_) + ": " + e.what();
      --journal_lines_;
      return false;
    }
    pos = end + 1;
  }
  journal_applied_ += static_cast<off_t>(pos);
  journal_seen_ = journal_applied_ + static_cast<off_t>(text.size() - pos);
  journal_inode_ = journal_id.inode;
  broken_ = false;
  return true;
}

Hive::WriteScope::WriteScope(Hive& hive) : hive_(hive), ok_(true) {
  if (hive_.in_memory())
    return;
  hive_.lock_->LockExclusive();
  ok_ = hive_.SyncLocked();
}

Hive::WriteScope::~WriteScope() {
  if (!hive_.in_memory())
    hive_.lock_->Unlock();
}

bool Hive::Commit(const HiveChange& change) {
  if (in_memory()) {
    ApplyChange(*root_, change);
    ++generation_;
    return true;
  }
  if (broken_)
    return false;
  std::string line = FormatChange(change);
  if (journal_fd_ < 0) {
    journal_fd_ = ::open(journal().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (journal_fd_ < 0 && errno == ENOENT) {
      std::error_code ec;
      std::filesystem::create_directories(journal().parent_path(), ec);
      journal_fd_ = ::open(journal().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    struct stat st;
    if (journal_fd_ < 0 || ::fstat(journal_fd_, &st) != 0) {
      error_ = "cannot write " + journal().string() + ": " + std::strerror(errno);
      CloseJournal();
      return false;
    }
    journal_write_inode_ = st.st_ino;
    journal_inode_ = st.st_ino;
    journal_seen_ = st.st_size;
  }
  // Drop what a writer that died left half-written, then append.
  bool ok = (journal_seen_ == journal_applied_ || ::ftruncate(journal_fd_, journal_applied_) == 0);
  std::string_view rest = line;
  off_t offset = journal_applied_;
  while (ok && !rest.empty()) {
    ssize_t done = ::pwrite(journal_fd_, rest.data(), rest.size(), offset);
    if (done < 0 && errno == EINTR)
      continue;
    ok = done > 0;
    if (ok) {
      rest.remove_prefix(static_cast<std::size_t>(done));
      offset += done;
    }
  }
  if (!ok) {
    error_ = "cannot write " + journal().string() + ": " + std::strerror(errno);
    if (::ftruncate(journal_fd_, journal_applied_) != 0) {
      // The torn entry has no newline, so readers skip it and the next writer drops it.
    }
    journal_seen_ = journal_applied_;
    return false;
  }
  journal_applied_ += static_cast<off_t>(line.size());
  journal_seen_ = journal_applied_;
  ++journal_lines_;
  ApplyChange(*root_, change);
  ++generation_;
  return true;
}

bool Hive::Fold(bool create) {
  if (in_memory())
    return true;
  FileLockGuard guard(*lock_, true);
  if (!SyncLocked())
    return false;
  bool has_journal = Identify(journal()).exists;
  if (!has_journal && (hive_id_.exists || !create))
    return true;
  RemoveStaleTemporaries(file_);
  if (!WriteFileAtomically(file_, WriteHive(*root_, header_))) {
    error_ = "cannot write " + file_.string() + ": " + std::strerror(errno);
    return false;
  }
  ::unlink(journal().c_str());
  CloseJournal();
  hive_id_ = Identify(file_);
  journal_inode_ = 0;
  journal_seen_ = 0;
  journal_applied_ = 0;
  journal_lines_ = 0;
  return true;
}

}  // namespace machine
