#include "platform/win/file_metadata.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/machine/atomic_file.h"
#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/file_name.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "platform/win/object_security.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

namespace fs = std::filesystem;

// Names Windows never gives a file (":" is refused), so they cannot clash with a folder's entries.
constexpr char kRecordFile[] = ":entries";
constexpr char kLockFile[] = ":lock";
constexpr char kStreamFolder[] = ":streams";

// What the mirror paths of a machine root are made of, worked out once for each root a process
// uses: the root as its canonical host path, the name of its state folder and the mirror tree.
struct MirrorBase {
  std::string root;
  std::string state_name;
  fs::path store;
};

const MirrorBase& MirrorBaseOf(const fs::path& root) {
  static std::mutex mutex;
  static std::map<std::string, MirrorBase> known;
  std::lock_guard lock(mutex);
  auto [it, added] = known.try_emplace(root.native());
  if (added) {
    const fs::path state = machine::StateFolder(root);
    it->second.root = fs::weakly_canonical(root).lexically_normal().native();
    while (it->second.root.size() > 1 && it->second.root.ends_with('/'))
      it->second.root.pop_back();
    it->second.state_name = state.filename().native();
    it->second.store = state / "meta";
  }
  return it->second;
}

// The host path of `folder` without links, "." or "..". An existing folder is asked of the
// kernel, which names the folder it opened in one look, instead of following the path one
// component at a time.
fs::path CanonicalFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string named(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link, named.data(), named.size());
    ::close(fd);
    if (length > 0 && static_cast<std::size_t>(length) < named.size() && named[0] == '/') {
      named.resize(static_cast<std::size_t>(length));
      // A folder removed since it was opened is named so; it is looked at the long way.
      if (!named.ends_with(" (deleted)"))
        return fs::path(std::move(named));
    }
  }
  return fs::weakly_canonical(folder).lexically_normal();
}

// The folder of the mirror tree that holds the records of the entries of `folder`: "root" and
// the folder's place in the machine root ("self" for the root's own state folder), or "host" and
// its host path. Worked out on the paths' texts, as they are canonical.
fs::path MirrorOf(const fs::path& folder) {
  const MirrorBase& base = MirrorBaseOf(machine::CurrentRoot());
  const fs::path canonical = CanonicalFolder(folder);
  const std::string& text = canonical.native();
  if (text == base.root)
    return base.store / "root";
  if (text.size() > base.root.size() && text.starts_with(base.root) &&
      (text[base.root.size()] == '/' || base.root == "/")) {
    const std::string_view relative =
        std::string_view(text).substr(base.root == "/" ? 1 : base.root.size() + 1);
    if (relative.empty())
      return base.store / "root";
    const std::string_view first = relative.substr(0, relative.find('/'));
    return base.store / (first == base.state_name ? "self" : "root") / relative;
  }
  return base.store / "host" / canonical.relative_path();
}

using Records = std::map<std::string, FileMetadata>;

// The records of one folder as read from, or written to, its record file. A record file is a
// list of lines, one for each change: a record, or a name alone for a record dropped; a later line
// for a name replaces the earlier ones. A change appends its lines under the folder's lock, so
// that it writes what changed and not the whole folder, and a reader without the lock sees the
// lines before it whole (an unfinished last line, from a writer killed mid-line, counts as none).
// The file is replaced whole, atomically, when most of its lines are stale or its last line is
// unfinished.
struct FolderState {
  FolderState() = default;
  FolderState(const FolderState&) = delete;
  FolderState& operator=(const FolderState&) = delete;
  ~FolderState() {
    if (version_fd >= 0)
      ::close(version_fd);
  }

  // Whether the record file at `file` holds just what this state read or wrote. The file read is
  // kept open, so its inode cannot be given to another file: the same inode at the path is the
  // same file, and the same size means no lines were added since.
  bool IsCurrent(const fs::path& file) const {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0)
      return version_fd < 0 && errno == ENOENT;
    struct stat kept {};
    return version_fd >= 0 && ::fstat(version_fd, &kept) == 0 && kept.st_dev == now.st_dev &&
           kept.st_ino == now.st_ino && now.st_size == length;
  }

  // Holds the file now at `file` (none when it is missing), of which `read` bytes are known.
  void KeepVersion(const fs::path& file, off_t read) {
    if (version_fd >= 0)
      ::close(version_fd);
    version_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    length = read;
  }

  int version_fd = -1;
  off_t length = 0;       // the bytes of the file this state holds, up to its last whole line
  std::size_t lines = 0;  // the lines in those bytes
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
    auto it = states_.find(mirror.native());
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
    states_[mirror.native()] = Entry{std::move(state), ++clock_};
  }

 private:
  struct Entry {
    std::unique_ptr<FolderState> state;
    std::uint64_t used = 0;
  };
  std::mutex mutex_;
  // By the mirror folder's path as text: paths are compared as texts, not component by component.
  std::unordered_map<std::string, Entry> states_;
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
    return Put(name, MadeFromHost(name));
  }

  // The record of `name` as Get gives it, without keeping a record made for it: the records
  // stay what the record file holds, so that they are kept for the next look. A record made
  // without `short_name` has none, which spares looking for a free one in the folder.
  FileMetadata Peek(const std::string& name, bool short_name = true) {
    if (FileMetadata* found = Find(name))
      return *found;
    FileMetadata fresh = MadeFromHost(name);
    if (!short_name)
      return fresh;
    auto ansi = Utf8ToAnsi(name);
    if (ansi && !IsShortName(*ansi)) {
      const std::string sequence = SequenceOf(*ansi);
      auto tail = state_->next_tails.find(sequence);
      unsigned first = tail == state_->next_tails.end() ? 1 : tail->second;
      fresh.short_name = MakeShortName(
          *ansi, [&](std::string_view candidate) { return Taken(candidate); }, &first);
    }
    return fresh;
  }

  // Stores `metadata` under `name`; an empty short name is made unique in the folder.
  FileMetadata& Put(const std::string& name, FileMetadata metadata) {
    Remove(name);
    auto ansi = Utf8ToAnsi(name);
    if (metadata.short_name.empty() && ansi && !IsShortName(*ansi))
      metadata.short_name = NewShortName(*ansi);
    dirty_ = true;
    changed_.insert(name);
    return Insert(name, std::move(metadata));
  }

  bool ShortNameTaken(std::string_view candidate) { return Taken(candidate); }

  void Erase(const std::string& name) {
    if (Remove(name)) {
      dirty_ = true;
      changed_.insert(name);
    }
  }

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

  // A record for an entry that has none: defaults from the host, no short name yet.
  FileMetadata MadeFromHost(const std::string& name) const {
    FileMetadata fresh;
    struct stat info {};
    if (::lstat((folder_ / name).c_str(), &info) == 0) {
      fresh.creation = FileTimeFromTimespec(info.st_mtim);
      if (!S_ISDIR(info.st_mode))
        fresh.attributes = FILE_ATTRIBUTE_ARCHIVE;
    } else {
      fresh.creation = CurrentFileTime();
    }
    return fresh;
  }

  // Alike long names try the same candidates; the first of them names that sequence.
  static std::string SequenceOf(const std::string& ansi) {
    return MakeShortName(ansi, [](std::string_view) { return false; });
  }

  std::string NewShortName(const std::string& ansi) {
    return MakeShortName(
        ansi, [&](std::string_view candidate) { return Taken(candidate); },
        &state_->next_tails[SequenceOf(ansi)]);
  }

  // Whether a record or an entry of the folder has the name already. The folder's names come
  // from the process's kept listing of it, which is listed again when the folder changed.
  bool Taken(std::string_view candidate) {
    return state_->short_names.count(FoldName(candidate)) ||
           FindHostName(folder_, candidate).has_value();
  }

  void Load() {
    const fs::path file = mirror_ / kRecordFile;
    std::string text;
    {
      std::ifstream in(file, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Only whole lines count: the last one may be a killed writer's unfinished one.
    const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    std::size_t lines = 0;
    for (std::size_t start = 0; start < whole;) {
      const std::size_t end = text.find('\n', start);
      ReadLine(std::string_view(text).substr(start, end - start));
      ++lines;
      start = end + 1;
    }
    state_->KeepVersion(file, static_cast<off_t>(whole));
    state_->lines = lines;
    // A file that holds more than it was read for (an unfinished line) is replaced, not added to.
    if (whole != text.size())
      state_->length = -1;
  }

  void ReadLine(std::string_view line) {
    // Name, attributes, creation time, short name, then the security descriptor to the end.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
      const std::size_t tab = fields.size() == 4 ? std::string_view::npos : line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
      if (tab == std::string_view::npos)
        break;
      start = tab + 1;
    }
    const std::string name(fields[0]);
    if (fields.size() == 1) {
      Remove(name);
      return;
    }
    if (fields.size() < 4)
      return;
    FileMetadata record;
    record.attributes =
        static_cast<DWORD>(std::strtoul(std::string(fields[1]).c_str(), nullptr, 16));
    record.creation = MakeFileTime(std::strtoull(std::string(fields[2]).c_str(), nullptr, 10));
    record.short_name = fields[3] == "-" ? std::string() : std::string(fields[3]);
    if (fields.size() == 5)
      record.security = SecurityFromText(fields[4]);
    Insert(name, std::move(record));
  }

  static bool Storable(const std::string& name) {
    return name.find_first_of("\t\n") == std::string::npos;
  }

  static void WriteLine(std::ostringstream& out,
                        const std::string& name,
                        const FileMetadata* record) {
    out << name;
    if (record) {
      out << '\t' << std::hex << record->attributes << std::dec << '\t'
          << FileTimeValue(record->creation) << '\t'
          << (record->short_name.empty() ? "-" : record->short_name);
      if (!record->security.empty())
        out << '\t' << SecurityToText(record->security);
    }
    out << '\n';
  }

  // False when the record file could not be written.
  bool Save() {
    const fs::path file = mirror_ / kRecordFile;
    // The lines of this change alone, added to the file this state holds; the whole file anew
    // when most of it would be stale lines, or when it is not the file this state read.
    const std::size_t added = changed_.size();
    if (state_->version_fd >= 0 && state_->length >= 0 &&
        state_->lines + added <= 2 * records().size() + 64) {
      std::ostringstream out;
      for (const std::string& name : changed_) {
        if (Storable(name))
          WriteLine(out, name, Find(name));
      }
      if (Append(file, out.str(), added))
        return true;
    }
    std::ostringstream out;
    std::size_t lines = 0;
    for (const auto& [name, record] : records()) {
      if (Storable(name)) {
        WriteLine(out, name, &record);
        ++lines;
      }
    }
    const std::string text = out.str();
    if (!machine::WriteFileAtomically(file, text, machine::Durability::kAtomicOnly))
      return false;
    state_->KeepVersion(file, static_cast<off_t>(text.size()));
    state_->lines = lines;
    return true;
  }

  // Adds `lines` to the record file this state holds (under the folder's lock, so nobody adds in
  // between). False when the file is not that one any more or cannot be written whole.
  bool Append(const fs::path& file, const std::string& text, std::size_t lines) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
      return false;
    struct stat opened {};
    struct stat kept {};
    bool ok = ::fstat(fd, &opened) == 0 && ::fstat(state_->version_fd, &kept) == 0 &&
              opened.st_dev == kept.st_dev && opened.st_ino == kept.st_ino &&
              opened.st_size == state_->length;
    std::size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR)
        continue;
      ok = put > 0;
      if (ok)
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    if (ok) {
      state_->length += static_cast<off_t>(text.size());
      state_->lines += lines;
    } else if (done > 0) {
      state_->length = -1;  // part of a line written: the file is to be replaced whole
    }
    return ok;
  }

  fs::path folder_;
  fs::path mirror_;
  Use use_;
  int lock_fd_ = -1;
  std::unique_ptr<FolderState> state_;
  std::set<std::string> changed_;  // the names whose records this use put or dropped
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
  if (!keep) {
    FolderRecords records(host.parent_path(), Use::kRead);
    return records.Peek(NameOf(host));
  }
  FolderRecords records(host.parent_path(), Use::kChange);
  return records.Get(NameOf(host));
}

FileMetadata GetFileMetadataWithoutShortName(const fs::path& host) {
  if (host.filename().empty() || host == host.root_path())
    return FileMetadata{};
  FolderRecords records(host.parent_path(), Use::kRead);
  return records.Peek(NameOf(host), false);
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
