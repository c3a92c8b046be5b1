// A hive kept in a file of Wine's text format, shared by every process of the machine root.
//
// Changes are appended, one line each, to a journal (beside the hive file as "<hive>.journal", or
// where the owner puts it) under the machine's cross-process lock, and applied to this process's
// tree. Before answering, a process compares the hive file and the journal with what it has read
// (two stat calls) and reads what is new: a hive file replaced by another process is read again,
// new journal lines are replayed. Folding writes the whole tree to a temporary file, renames it
// over the hive file and removes the journal, all under the lock; it happens at RegFlushKey, at
// unload and when the process ends, so after the last process ends the hive file alone holds
// everything.
#ifndef PLATFORM_MACHINE_HIVE_H_
#define PLATFORM_MACHINE_HIVE_H_

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/hive_text.h"
#include "platform/machine/reg_key.h"

namespace machine {

class FileLock;
struct HiveChange;

class Hive {
 public:
  // A hive kept in `file` (created at the first fold when missing); `header` is written into a
  // new file. `lock` is shared by every hive of the machine and outlives this hive. The journal
  // is `journal`, else "<file>.journal".
  Hive(std::filesystem::path file,
       FileLock* lock,
       HiveHeader header,
       std::filesystem::path journal = {});
  // A hive kept in memory only.
  Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;
  ~Hive();

  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& journal() const { return journal_; }
  bool in_memory() const { return lock_ == nullptr; }
  const HiveHeader& header() const { return header_; }

  // Brings the tree up to date with the hive file and the journal. False when they cannot be
  // read: error() then names the file and line, the tree stays as it was, and writes and folds
  // are refused, so a half-read hive never replaces the file.
  bool Sync();
  const std::string& error() const { return error_; }
  RegKey& root() { return *root_; }
  // Changes whenever the tree does (a change committed, replayed or read from the file).
  std::uint64_t generation() const { return generation_; }

  // Holds the lock for writing, with the tree up to date; check ok() before inspecting the tree.
  class WriteScope {
   public:
    explicit WriteScope(Hive& hive);
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    ~WriteScope();
    bool ok() const { return ok_; }

   private:
    Hive& hive_;
    bool ok_;
  };

  // Records `change` in the journal and applies it to the tree; within a WriteScope. False, with
  // nothing applied, when the journal cannot be written.
  bool Commit(const HiveChange& change);

  // Folds the journal into the hive file. With `create`, writes the hive file even when it does
  // not exist and nothing changed. False (error() says why) when the hive could not be read or
  // written; the files are then left as they were.
  bool Fold(bool create = false);

 private:
  struct FileId {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    bool operator==(const FileId& other) const;
  };
  static FileId Identify(const std::filesystem::path& file);
  bool SyncLocked();
  bool Reload();
  bool Replay();
  void CloseJournal();

  std::filesystem::path file_;
  std::filesystem::path journal_;
  FileLock* lock_ = nullptr;
  HiveHeader header_;
  std::unique_ptr<RegKey> root_;
  std::string error_;
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  bool broken_ = false;
  FileId hive_id_;
  ino_t journal_inode_ = 0;
  off_t journal_seen_ = 0;
  off_t journal_applied_ = 0;
  std::size_t journal_lines_ = 0;
  // The journal kept open for appending, while it is the file the journal's name leads to.
  int journal_fd_ = -1;
  ino_t journal_write_inode_ = 0;
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_HIVE_H_
