#include "platform/win/file_metadata.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/machine/atomic_file.h"
#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/file_name.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "platform/win/object_security.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// Names Windows never gives a file (":" is refused), so they cannot clash with a folder's entries.
constexpr char kRecordFile[] = ":entries";
constexpr char kLockFile[] = ":lock";
constexpr char kStreamFolder[] = ":streams";

// The machine root as its canonical host path, worked out once for each root a process uses.
fs::path CanonicalRoot(const fs::path& root) {
  static std::mutex mutex;
  static std::map<fs::path, fs::path> known;
  std::lock_guard lock(mutex);
  auto [it, added] = known.try_emplace(root);
  if (added)
    it->second = fs::weakly_canonical(root);
  return it->second;
}

// The folder of the mirror tree that holds the records of the entries of `folder`.
fs::path MirrorOf(const fs::path& folder) {
  const fs::path& root = machine::CurrentRoot();
  fs::path state = machine::StateFolder(root);
  fs::path store = state / "meta";
  fs::path canonical = fs::weakly_canonical(folder).lexically_normal();
  fs::path relative = canonical.lexically_relative(CanonicalRoot(root));
  if (!relative.empty() && *relative.begin() != "..") {
    if (*relative.begin() == state.filename())
      return store / "self" / relative;
    return relative == "." ? store / "root" : store / "root" / relative;
  }
  return store / "host" / canonical.relative_path();
}

using Records = std::map<std::string, FileMetadata>;

// The records of one folder as read from, or written to, one version of its record file.
struct FolderState {
  FolderState() = default;
  FolderState(const FolderState&) = delete;
  FolderState& operator=(const FolderState&) = delete;
  ~FolderState() {
    if (version_fd >= 0)
      ::close(version_fd);
  }

  // Whether the record file at `file` is still the version this state holds. The version is
  // kept open, so its inode cannot be given to another file: the same inode (with the same size
  // and time) at the path is the same file, as record files are only ever replaced whole.
  bool IsCurrent(const fs::path& file) const {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0)
      return version_fd < 0 && errno == ENOENT;
    struct stat kept {};
    return version_fd >= 0 && ::fstat(version_fd, &kept) == 0 && kept.st_dev == now.st_dev &&
           kept.st_ino == now.st_ino && kept.st_size == now.st_size &&
           kept.st_mtim.tv_sec == now.st_mtim.tv_sec && kept.st_mtim.tv_nsec == now.st_mtim.tv_nsec;
  }

  // Holds the version now at `file` (none when it is missing).
  void KeepVersion(const fs::path& file) {
    if (version_fd >= 0)
      ::close(version_fd);
    version_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }

  int version_fd = -1;
  Records records;
  // The records' short names, folded: a candidate is checked in one look-up.
  std::multiset<std::string> short_names;
  // For each sequence of candidates (by its first), the tail below which all are taken.
  std::map<std::string, unsigned> next_tails;
};

// The states of the folders this process used last, by mirror folder, so that a folder's
// records are read again only when another process changed them. Each holds a descriptor.
class StateCache {
 public:
  static constexpr std::size_t kMostFolders = 32;

  // The state of the mirror folder, taken out of the cache while its lock is held.
  std::unique_ptr<FolderState> Take(const fs::path& mirror) {
    std::lock_guard lock(mutex_);
    auto it = states_.find(mirror);
    if (it == states_.end())
      return nullptr;
    std::unique_ptr<FolderState> state = std::move(it->second.state);
    states_.erase(it);
    return state;
  }

  void Put(const fs::path& mirror, std::unique_ptr<FolderState> state) {
    std::lock_guard lock(mutex_);
    if (states_.size() >= kMostFolders) {
      auto oldest = std::min_element(states_.begin(), states_.end(), [](auto& a, auto& b) {
        return a.second.used < b.second.used;
      });
      states_.erase(oldest);
    }
    states_[mirror] = Entry{std::move(state), ++clock_};
  }

 private:
  struct Entry {
    std::unique_ptr<FolderState> state;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  std::map<fs::path, Entry> states_;
  std::uint64_t clock_ = 0;
};

StateCache& States() {
  static StateCache* cache = new StateCache;
  return *cache;
}

// How a folder's records are used: only read (records made for entries without one are not
// kept, and nothing is written), or changed and written back under the folder's lock.
enum class Use { kRead, kChange };

// Holds the lock of one folder's records while it lives, when they are changed. A record file is
// replaced atomically, so that a reader needs no lock, and a kept state that is still the
// file's current version holds what the file holds.
class FolderRecords {
 public:
  FolderRecords(const fs::path& folder, Use use)
      : folder_(folder), mirror_(MirrorOf(folder)), use_(use) {
    if (use_ == Use::kChange) {
      std::error_code ec;
      fs::create_directories(mirror_, ec);
      lock_fd_ = ::open((mirror_ / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (lock_fd_ >= 0)
        ::flock(lock_fd_, LOCK_EX);
    }
    // A change without the lock could race another process's: it starts from the file.
    if (use_ == Use::kRead || lock_fd_ >= 0)
      state_ = States().Take(mirror_);
    if (!state_ || !state_->IsCurrent(mirror_ / kRecordFile)) {
      state_ = std::make_unique<FolderState>();
      Load();
    }
  }
  ~FolderRecords() {
    // A read that made records up in memory leaves a state the file does not hold: not kept.
    bool current = !dirty_;
    if (dirty_ && use_ == Use::kChange)
      current = Save();
    if (current && (use_ == Use::kRead || lock_fd_ >= 0))
      States().Put(mirror_, std::move(state_));
    if (lock_fd_ >= 0)
      ::close(lock_fd_);
  }
  FolderRecords(const FolderRecords&) = delete;
  FolderRecords& operator=(const FolderRecords&) = delete;

  const fs::path& mirror() const { return mirror_; }

  FileMetadata* Find(const std::string& name) {
    auto it = records().find(name);
    return it == records().end() ? nullptr : &it->second;
  }

  // The record of `name`, made now (with defaults from the host) when it has none.
  FileMetadata& Get(const std::string& name) {
    if (FileMetadata* found = Find(name))
      return *found;
    FileMetadata fresh;
    struct stat info {};
    if (::lstat((folder_ / name).c_str(), &info) == 0) {
      fresh.creation = FileTimeFromTimespec(info.st_mtim);
      if (!S_ISDIR(info.st_mode))
        fresh.attributes = FILE_ATTRIBUTE_ARCHIVE;
    } else {
      fresh.creation = CurrentFileTime();
    }
    return Put(name, std::move(fresh));
  }

  // Stores `metadata` under `name`; an empty short name is made unique in the folder.
  FileMetadata& Put(const std::string& name, FileMetadata metadata) {
    Remove(name);
    auto ansi = Utf8ToAnsi(name);
    if (metadata.short_name.empty() && ansi && !IsShortName(*ansi))
      metadata.short_name = NewShortName(*ansi);
    dirty_ = true;
    return Insert(name, std::move(metadata));
  }

  bool ShortNameTaken(std::string_view candidate) { return Taken(candidate); }

  void Erase(const std::string& name) { dirty_ |= Remove(name); }

  // Records for every entry now in the folder (made for those without one); stale records of
  // entries that are gone are dropped.
  void Complete() {
    std::set<std::string> present;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
      present.insert(it->path().filename().string());
    std::vector<std::string> gone;
    for (const auto& [name, record] : records()) {
      if (!present.count(name))
        gone.push_back(name);
    }
    for (const std::string& name : gone)
      Erase(name);
    for (const auto& name : present)
      Get(name);
  }

  const Records& all() const { return state_->records; }

 private:
  Records& records() { return state_->records; }

  FileMetadata& Insert(const std::string& name, FileMetadata metadata) {
    Remove(name);
    if (!metadata.short_name.empty())
      state_->short_names.insert(FoldName(metadata.short_name));
    return records()[name] = std::move(metadata);
  }

  // False when `name` has no record.
  bool Remove(const std::string& name) {
    auto it = records().find(name);
    if (it == records().end())
      return false;
    if (!it->second.short_name.empty()) {
      state_->short_names.erase(state_->short_names.find(FoldName(it->second.short_name)));
      // The short name is free again, below where a search of its kind would start.
      state_->next_tails.clear();
    }
    records().erase(it);
    return true;
  }

  std::string NewShortName(const std::string& ansi) {
    // Alike long names try the same candidates; the first of them names that sequence.
    const std::string sequence = MakeShortName(ansi, [](std::string_view) { return false; });
    return MakeShortName(
        ansi, [&](std::string_view candidate) { return Taken(candidate); },
        &state_->next_tails[sequence]);
  }

  bool Taken(std::string_view candidate) {
    if (state_->short_names.count(FoldName(candidate)))
      return true;
    if (!host_names_) {
      host_names_.emplace();
      std::error_code ec;
      for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto ansi = Utf8ToAnsi(it->path().filename().string()))
          host_names_->insert(FoldName(*ansi));
      }
    }
    return host_names_->count(FoldName(candidate)) > 0;
  }

  void Load() {
    const fs::path file = mirror_ / kRecordFile;
    state_->KeepVersion(file);
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name, attributes, creation, short_name, security;
      if (!std::getline(fields, name, '\t') || !std::getline(fields, attributes, '\t') ||
          !std::getline(fields, creation, '\t') || !std::getline(fields, short_name, '\t'))
        continue;
      std::getline(fields, security);
      FileMetadata record;
      record.attributes = static_cast<DWORD>(std::strtoul(attributes.c_str(), nullptr, 16));
      record.creation = MakeFileTime(std::strtoull(creation.c_str(), nullptr, 10));
      record.short_name = short_name == "-" ? std::string() : short_name;
      record.security = SecurityFromText(security);
      Insert(name, std::move(record));
    }
  }

  // False when the record file could not be replaced.
  bool Save() {
    std::ostringstream out;
    for (const auto& [name, record] : records()) {
      if (name.find_first_of("\t\n") != std::string::npos)
        continue;
      out << name << '\t' << std::hex << record.attributes << std::dec << '\t'
          << FileTimeValue(record.creation) << '\t'
          << (record.short_name.empty() ? "-" : record.short_name);
      if (!record.security.empty())
        out << '\t' << SecurityToText(record.security);
      out << '\n';
    }
    const fs::path file = mirror_ / kRecordFile;
    if (!machine::WriteFileAtomically(file, out.str(), machine::Durability::kAtomicOnly))
      return false;
    state_->KeepVersion(file);
    return true;
  }

  fs::path folder_;
  fs::path mirror_;
  Use use_;
  int lock_fd_ = -1;
  std::unique_ptr<FolderState> state_;
  std::optional<std::set<std::string>> host_names_;
  bool dirty_ = false;
};

bool SameRecord(const FileMetadata& a, const FileMetadata& b) {
  return a.attributes == b.attributes && FileTimeValue(a.creation) == FileTimeValue(b.creation) &&
         a.short_name == b.short_name && a.security == b.security;
}

std::string NameOf(const fs::path& host) {
  return host.filename().string();
}

}  // namespace

FileMetadata GetFileMetadata(const fs::path& host, bool keep) {
  if (host.filename().empty() || host == host.root_path())
    return FileMetadata{};
  FolderRecords records(host.parent_path(), keep ? Use::kChange : Use::kRead);
  return records.Get(NameOf(host));
}

void UpdateFileMetadata(const fs::path& host, const std::function<void(FileMetadata&)>& change) {
  FolderRecords records(host.parent_path(), Use::kChange);
  FileMetadata& record = records.Get(NameOf(host));
  FileMetadata updated = record;
  change(updated);
  if (!SameRecord(updated, record))
    records.Put(NameOf(host), std::move(updated));
}

void RecordNewFile(const fs::path& host, DWORD attributes) {
  FolderRecords records(host.parent_path(), Use::kChange);
  records.Erase(NameOf(host));
  FileMetadata fresh;
  fresh.attributes = attributes;
  fresh.creation = CurrentFileTime();
  records.Put(NameOf(host), std::move(fresh));
}

void ForgetFile(const fs::path& host) {
  FolderRecords records(host.parent_path(), Use::kChange);
  records.Erase(NameOf(host));
  std::error_code ec;
  fs::remove_all(records.mirror() / NameOf(host), ec);
}

void MoveFileMetadata(const fs::path& from, const fs::path& to) {
  // A rename inside one folder changes its records once, under one lock.
  std::optional<FolderRecords> source(std::in_place, from.parent_path(), Use::kChange);
  FileMetadata moved = source->Get(NameOf(from));
  source->Erase(NameOf(from));
  const fs::path from_mirror = source->mirror() / NameOf(from);
  if (MirrorOf(to.parent_path()) != source->mirror())
    source.reset();
  std::optional<FolderRecords> other;
  if (!source)
    other.emplace(to.parent_path(), Use::kChange);
  FolderRecords& target = source ? *source : *other;
  target.Erase(NameOf(to));
  auto old_name = Utf8ToAnsi(NameOf(from));
  auto new_name = Utf8ToAnsi(NameOf(to));
  bool same_name = old_name && new_name && NamesEqual(*old_name, *new_name);
  if (!same_name || target.ShortNameTaken(moved.short_name))
    moved.short_name.clear();
  target.Put(NameOf(to), std::move(moved));
  std::error_code ec;
  fs::path to_mirror = target.mirror() / NameOf(to);
  fs::remove_all(to_mirror, ec);
  if (fs::exists(from_mirror, ec))
    fs::rename(from_mirror, to_mirror, ec);
}

fs::path StreamFolderOf(const fs::path& host) {
  return MirrorOf(host.parent_path()) / NameOf(host) / kStreamFolder;
}

std::optional<std::string> FindByShortName(const fs::path& folder, std::string_view short_name) {
  FolderRecords records(folder, Use::kChange);
  records.Complete();
  for (const auto& [name, record] : records.all()) {
    if (NamesEqual(record.short_name, short_name))
      return name;
  }
  return std::nullopt;
}

std::map<std::string, FileMetadata> GetFolderMetadata(const fs::path& folder) {
  FolderRecords records(folder, Use::kRead);
  records.Complete();
  return records.all();
}

}  // namespace win
