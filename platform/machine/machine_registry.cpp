/*
 * Serves registry calls for one machine root by mapping a root key and path to a hive and a path
 * inside it, then reading from that hive or committing a change to it. The public calls take
 * mutex_ and pass through Find, which brings the hive up to date first; the private helpers expect
 * the mutex to be held already. Writers look their key up again inside a Hive::WriteScope, because
 * the first lookup was made before that scope was taken. Hives loaded at run time are shared
 * between processes through a mount table guarded by the same file lock the hives use. Failures
 * come back as Windows error numbers, with a readable text kept for some of them in problem_.
 */
#include "platform/machine/machine_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/machine/error_numbers.h"
#include "platform/machine/file_lock.h"
#include "platform/machine/hive.h"
#include "platform/machine/hive_change.h"
#include "platform/machine/hive_mounts.h"
#include "platform/machine/machine_root.h"

namespace machine {
namespace {

// Stands in when a user hive's header names no user; the constructor gives a new user.reg the same
// SID.
constexpr char16_t kDefaultUserSid[] = u"S-1-5-21-0-0-0-1000";

// Guards the current_registry pointer only; the state inside a Registry has its own mutex_.
std::mutex current_mutex;
Registry* current_registry = nullptr;

// The SID in a user hive's "All keys relative to REGISTRY\\User\\S-1-..." line.
// The name the logged-on user's hive has under HKEY_USERS: the last key of its "All keys
// relative to REGISTRY\\User\\S-1-..." line (the user's name on 9x).
std::u16string UserKeyOfHeader(const std::string& relative_to) {
  std::u16string text;
  try {
    LineReader in{relative_to, 0};
    // The header text is still escaped, so it is decoded first; text that does not parse falls
    // back to the default SID instead of failing the whole registry.
    text = ParseEscaped(in, '\0');
  } catch (const std::invalid_argument&) {
    return kDefaultUserSid;
  }
  auto at = text.rfind(u'\\');
  std::u16string last = at == std::u16string::npos ? text : text.substr(at + 1);
  // A header that ends at the User key itself or at .Default names no logged-on user, and .DEFAULT
  // is already the mount name of userdef.reg.
  if (last.empty() || FoldName(last) == u"USER" || FoldName(last) == u".DEFAULT")
    return kDefaultUserSid;
  return last;
}

// The key a Wine symbolic-link key leads to ("#link" with a REG_LINK SymbolicLinkValue such as
// "\\Registry\\Machine\\System\\ControlSet001"), as a path below HKEY_LOCAL_MACHINE.
bool LinkTarget(const RegKey& key, KeyPath* target) {
  if (std::find(key.options().begin(), key.options().end(), "#link") == key.options().end())
    return false;
  const RegValue* value = key.FindValue(u"SymbolicLinkValue");
  // 6 is REG_LINK; a SymbolicLinkValue of another type does not redirect.
  if (!value || value->type != 6)
    return false;
  std::u16string text;
  // The data is UTF-16 in little-endian bytes: 0x53 0x00 gives u'S'. A single odd byte at the end
  // is ignored.
  for (std::size_t i = 0; i + 1 < value->data.size(); i += 2)
    text.push_back(static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8)));
  while (!text.empty() && text.back() == 0)
    text.pop_back();
  constexpr std::u16string_view kMachine = u"\\REGISTRY\\MACHINE\\";
  // The prefix is compared folded, so its constant has to stay in upper case. A link that leads
  // outside the machine branch is treated as an ordinary key.
  if (FoldName(text.substr(0, kMachine.size())) != kMachine)
    return false;
  target->clear();
  std::size_t start = kMachine.size();
  // Splits the rest at backslashes: "System\ControlSet001" gives {System, ControlSet001}. Empty
  // parts are skipped, so a doubled or trailing backslash adds no nameless key.
  while (start < text.size()) {
    auto end = text.find(u'\\', start);
    if (end == std::u16string::npos)
      end = text.size();
    if (end > start)
      target->push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Where the journal of a loaded hive is kept: in the machine root, not beside the hive file,
// whose folder (a profile) programs list and copy.
std::filesystem::path JournalOfLoadedHive(const std::filesystem::path& root,
                                          const std::filesystem::path& file) {
  // Hashes the bytes of the path as spelled, so processes agree on the journal only if they spell
  // the path alike. LoadHive therefore passes the canonical path and puts that same path in the
  // mount table for the others.
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : file.string()) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char name[40];
  // 16 hex digits and ".journal" make 24 characters, well within the buffer.
  std::snprintf(name, sizeof name, "%016llx.journal", static_cast<unsigned long long>(hash));
  return StateFolder(root) / "journals" / name;
}

// The journal of one of the machine's own hives, kept with the layer's state.
std::filesystem::path JournalOfHive(const std::filesystem::path& root, const char* hive) {
  return StateFolder(root) / "journals" / (std::string(hive) + ".journal");
}

// Drops the mount name from a path: {.DEFAULT, Software} becomes {Software}. The path must not be
// empty; Resolve checks that before calling.
KeyPath Tail(const KeyPath& path) {
  return KeyPath(path.begin() + 1, path.end());
}

// Turns a path below HKEY_CLASSES_ROOT into the path inside a hive: {.txt} becomes {Software,
// Classes, .txt}. The same path serves the machine's hive and the user's.
KeyPath ClassesPath(const KeyPath& path) {
  KeyPath full{u"Software", u"Classes"};
  full.insert(full.end(), path.begin(), path.end());
  return full;
}

// Fills in what the key itself can tell. The subkey figures are left to QueryInfo, since they may
// span several hives. The maxima only grow, so info must start out zeroed; names count UTF-16
// units and data counts bytes.
void Describe(const RegKey& key, KeyInfo* info) {
  info->class_name = key.class_name();
  info->modified = key.modified();
  info->values = static_cast<std::uint32_t>(key.values().size());
  for (const auto& value : key.values()) {
    info->max_value_name =
        std::max(info->max_value_name, static_cast<std::uint32_t>(value.name.size()));
    info->max_value_data =
        std::max(info->max_value_data, static_cast<std::uint32_t>(value.data.size()));
  }
}

}  // namespace

// One step of a merge of two subkey lists, which must both be in folded-name order. On equal names
// the user's key is returned and the machine's twin is skipped. With user {A, C} and machine {A,
// B} the calls give user A, machine B, user C, then null, and null again after that.
const RegKey* Registry::MergedWalk::Next(const RegKey& user, const RegKey& machine) {
  if (u == user.subkey_count() && m == machine.subkey_count())
    return nullptr;
  bool take_user =
      m == machine.subkey_count() ||
      (u < user.subkey_count() && user.subkey(u).folded_name() <= machine.subkey(m).folded_name());
  if (!take_user)
    return &machine.subkey(m++);
  if (m < machine.subkey_count() && user.subkey(u).folded_name() == machine.subkey(m).folded_name())
    ++m;
  return &user.subkey(u++);
}

// A hive that appears as a key directly below HKEY_USERS or HKEY_LOCAL_MACHINE. The two built-in
// mounts point to hives the Registry holds and leave owned empty; a filled owned marks a mount
// that may be unloaded.
struct Registry::Mount {
  RootKey root;
  std::u16string name;
  Hive* hive;
  std::unique_ptr<Hive> owned;  // hives loaded with LoadHive
};

// The file-backed hives share one file lock and keep their journals in the state folder. The bases
// of HKEY_USERS, HKEY_CURRENT_CONFIG and HKEY_DYN_DATA are hives without a file.
Registry::Registry(std::filesystem::path root)
    : root_(std::move(root)),
      lock_(std::make_unique<FileLock>(StateFolder(root_) / "registry.lock")),
      mount_table_(std::make_unique<HiveMountTable>(StateFolder(root_) / "registry-hives")),
      system_(std::make_unique<Hive>(root_ / "system.reg",
                                     lock_.get(),
                                     HiveHeader{},
                                     JournalOfHive(root_, "system.reg"))),
      users_base_(std::make_unique<Hive>()),
      config_(std::make_unique<Hive>()),
      dyn_data_(std::make_unique<Hive>()) {
  HiveHeader user_header;
  // The backslashes are doubled in the text itself, because a header holds the escaped form that
  // UserKeyOfHeader decodes.
  user_header.relative_to = "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000";
  user_ = std::make_unique<Hive>(root_ / "user.reg", lock_.get(), user_header,
                                 JournalOfHive(root_, "user.reg"));
  HiveHeader default_header;
  default_header.relative_to = "REGISTRY\\\\User\\\\.Default";
  userdef_ = std::make_unique<Hive>(root_ / "userdef.reg", lock_.get(), default_header,
                                    JournalOfHive(root_, "userdef.reg"));
  // The header is read after Sync, so that a user key named in an existing user.reg is the one
  // picked up.
  user_->Sync();
  user_key_ = UserKeyOfHeader(user_->header().relative_to);
  // The order of these two mounts matters: RefreshUserKey renames the user's mount by its index 1.
  // SyncMounts and UnloadHive remove only owned mounts, so both keep their places.
  mounts_.push_back(
      std::make_unique<Mount>(Mount{RootKey::kUsers, u".DEFAULT", userdef_.get(), {}}));
  mounts_.push_back(std::make_unique<Mount>(Mount{RootKey::kUsers, user_key_, user_.get(), {}}));
}

Registry::~Registry() {
  Shutdown();
}

void Registry::Shutdown() {
  // A thread still inside a registry call when the process ends keeps the registry; its journals
  // then stay beside the hives for the next process to fold.
  std::unique_lock lock(mutex_, std::defer_lock);
  // The wait is bounded so that a thread stuck in a call cannot hang the end of the process.
  if (!lock.try_lock_for(std::chrono::seconds(2)))
    return;
  try {
    FoldLocked();
    // The hives this process loaded are unloaded when it ends.
    std::error_code ec;
    // Without a table file there are no entries to remove, so the file lock is not taken.
    if (std::filesystem::exists(mount_table_->file(), ec)) {
      FileLockGuard guard(*lock_, true);
      auto entries = mount_table_->Read();
      // Looked up again rather than remembered: a child made by fork() is another process.
      auto self = LookupProcessKey(::getpid());
      // Only entries that carry this process's key go; hives loaded by other processes stay
      // listed.
      std::erase_if(entries, [&](const HiveMount& entry) { return entry.process == self; });
      mount_table_->Write(entries);
    }
  } catch (const MachineError&) {
    // The journals stay beside the hives; the next process folds them.
  }
}

// Gives the registry of the current root, building it on first use. When the current root has
// changed, the old registry is deleted, so a reference from an earlier call must not be kept
// across a change of root.
Registry& Registry::Current() {
  const auto& root = CurrentRoot();
  std::lock_guard lock(current_mutex);
  if (!current_registry || current_registry->root() != root) {
    delete current_registry;
    // Cleared before the new one is built: if the constructor throws, the pointer is null instead
    // of dangling, and the next call tries again.
    current_registry = nullptr;
    current_registry = new Registry(root);
    // The static makes the exit handler register once per process, however often the root changes.
    // The handler looks at current_registry when it runs, so it shuts down whichever registry is
    // current then.
    static const bool hooked = [] {
      // The registry stays alive to the very end of the process (other threads may still call
      // it); at exit its hives are folded.
      std::atexit([] {
        std::lock_guard lock(current_mutex);
        if (current_registry)
          current_registry->Shutdown();
      });
      return true;
    }();
    (void)hooked;
  }
  return *current_registry;
}

OsVersion Registry::os() {
  std::lock_guard lock(mutex_);
  // Called for its side effect of refreshing os_ from the system hive; the result is not needed
  // here.
  PerUserClasses();
  return os_;
}

// The text of the latest recorded failure; a later call that succeeds leaves it in place.
std::string Registry::problem() {
  std::lock_guard lock(mutex_);
  return problem_;
}

void Registry::ReportProblem(const std::string& text) {
  std::lock_guard lock(mutex_);
  problem_ = text;
}

// Tells whether HKEY_CLASSES_ROOT merges the user's classes with the machine's, which is done for
// Windows 2000 and XP. It also refreshes os_; if the system hive cannot be synced, os_ keeps its
// last value.
bool Registry::PerUserClasses() {
  if (system_->Sync())
    os_ = OsVersionOfSystem(system_->root());
  return os_ == OsVersion::kWin2000 || os_ == OsVersion::kWinXp;
}

// Replaces each link key on the path by its target and starts again from the root, since the
// target may itself pass through a link. If CurrentControlSet links to ControlSet001, {System,
// CurrentControlSet, Services} becomes {System, ControlSet001, Services}. A link as the last part
// is followed too.
KeyPath Registry::FollowLinks(const KeyPath& path) {
  KeyPath current = path;
  // The limit ends a cycle of links; after 16 redirects the path is returned as it then stands.
  for (int hops = 0; hops < 16; ++hops) {
    const RegKey* key = &system_->root();
    bool redirected = false;
    for (std::size_t i = 0; i < current.size() && !redirected; ++i) {
      key = key->FindSubkey(current[i]);
      // The rest of the path does not exist. The path is returned with the links so far resolved,
      // so CreateKey makes the key below the link's target.
      if (!key)
        return current;
      KeyPath target;
      if (LinkTarget(*key, &target)) {
        target.insert(target.end(), current.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      current.end());
        current = std::move(target);
        redirected = true;
      }
    }
    if (!redirected)
      return current;
  }
  return current;
}

void Registry::RefreshUserKey() {
  // The user's hive file may have been replaced (a machine made again at the same place).
  if (user_->Sync())
    user_key_ = UserKeyOfHeader(user_->header().relative_to);
  // Index 1 is the user's mount, as pushed by the constructor.
  mounts_[1]->name = user_key_;
}

// Brings mounts_ in line with the mount table. This can destroy loaded hives, so Mount and Hive
// pointers taken earlier for a loaded hive do not survive a call that drops it.
void Registry::SyncMounts() {
  if (!mount_table_->Changed())
    return;
  std::vector<HiveMount> entries;
  {
    FileLockGuard guard(*lock_, false);
    entries = mount_table_->Read();
  }
  // The file is compared as well as the name: when a name was unloaded and then loaded with
  // another file, the old mount goes and a new one is made.
  auto same = [](const Mount& mount, const HiveMount& entry) {
    RootKey root = entry.root == 'M' ? RootKey::kLocalMachine : RootKey::kUsers;
    return mount.root == root && FoldName(mount.name) == FoldName(entry.name) &&
           mount.hive->file() == entry.file;
  };
  // Hives another process unloaded go; hives other processes loaded come.
  std::erase_if(mounts_, [&](const std::unique_ptr<Mount>& mount) {
    // Built-in mounts own no hive and are not in the table, so the test of owned keeps them from
    // being dropped.
    return mount->owned && std::none_of(entries.begin(), entries.end(),
                                        [&](const auto& entry) { return same(*mount, entry); });
  });
  for (const auto& entry : entries) {
    bool known = std::any_of(mounts_.begin(), mounts_.end(),
                             [&](const auto& mount) { return same(*mount, entry); });
    if (known)
      continue;
    RootKey root = entry.root == 'M' ? RootKey::kLocalMachine : RootKey::kUsers;
    // The journal name is derived from the path in the table, so this process reads the same
    // journal as the one that loaded the hive.
    auto hive = std::make_unique<Hive>(entry.file, lock_.get(), HiveHeader{},
                                       JournalOfLoadedHive(root_, entry.file));
    Hive* raw = hive.get();
    mounts_.push_back(std::make_unique<Mount>(Mount{root, entry.name, raw, std::move(hive)}));
  }
}

// Finds a mount by name, ignoring case, or returns null. The user's key name and the mount list
// are refreshed first, as either may have changed on disk since the last call.
Registry::Mount* Registry::FindMount(RootKey root, std::u16string_view name) {
  if (root == RootKey::kUsers)
    RefreshUserKey();
  if (root == RootKey::kUsers || root == RootKey::kLocalMachine)
    SyncMounts();
  auto folded = FoldName(name);
  for (auto& mount : mounts_) {
    if (mount->root == root && FoldName(mount->name) == folded)
      return mount.get();
  }
  return nullptr;
}

// Chooses the hive and the path inside it without checking that the key exists. A first part that
// names a mount wins over a key of the same name in the base hive: HKEY_USERS with {.DEFAULT,
// Software} gives userdef_ with {Software}.
Registry::Place Registry::Resolve(RootKey root, const KeyPath& path) {
  switch (root) {
    case RootKey::kLocalMachine:
    case RootKey::kUsers:
      if (!path.empty()) {
        if (Mount* mount = FindMount(root, path[0]))
          return {mount->hive, Tail(path)};
      }
      return {root == RootKey::kUsers ? users_base_.get() : system_.get(), path};
    case RootKey::kCurrentUser:
      return {user_.get(), path};
    case RootKey::kCurrentConfig:
      return {config_.get(), path};
    case RootKey::kDynData:
      return {dyn_data_.get(), path};
    // Gives the machine's side only; Find handles the merged view itself and does not come here
    // for this root.
    case RootKey::kClassesRoot:
      return {system_.get(), ClassesPath(path)};
    // Has no hive. Find turns this root away before it calls Resolve.
    case RootKey::kPerformanceData:
      break;
  }
  return {};
}

// Keeps the hive's error text for problem() and gives the code for a hive that cannot be read.
std::uint32_t Registry::Broken(Hive& hive) {
  problem_ = hive.error();
  return errors::ERROR_BADDB;
}

// Looks a key up in an up-to-date hive. The place is filled in even when the key is missing,
// because CreateKey and Flush go on from it after ERROR_FILE_NOT_FOUND.
std::uint32_t Registry::Find(RootKey root, const KeyPath& path, Found* found) {
  if (root == RootKey::kPerformanceData)
    return errors::ERROR_CALL_NOT_IMPLEMENTED;
  if (root == RootKey::kClassesRoot) {
    if (!system_->Sync())
      return Broken(*system_);
    // Both hives are brought up to date before any key is looked up in them.
    bool per_user = PerUserClasses();
    if (per_user && !user_->Sync())
      return Broken(*user_);
    KeyPath full = ClassesPath(path);
    RegKey* machine_key = system_->root().Find(full);
    RegKey* user_key = per_user ? user_->root().Find(full) : nullptr;
    // When both hives have the key, the user's becomes the main one, which values are read from
    // and changes go to; other keeps the machine's key so that the subkeys can be merged.
    if (user_key) {
      found->place = {user_.get(), full};
      found->key = user_key;
      found->other = machine_key;
    } else {
      found->place = {system_.get(), full};
      found->key = machine_key;
    }
    return found->key ? errors::ERROR_SUCCESS : errors::ERROR_FILE_NOT_FOUND;
  }
  found->place = Resolve(root, path);
  if (!found->place.hive->Sync())
    return Broken(*found->place.hive);
  // Links are followed in the system hive only, and after Sync, so that they are read from current
  // keys.
  if (found->place.hive == system_.get())
    found->place.path = FollowLinks(found->place.path);
  found->key = found->place.hive->root().Find(found->place.path);
  // Marks the two roots whose subkeys include mounted hives besides the keys of the base hive.
  found->mount_root = path.empty() && (root == RootKey::kLocalMachine || root == RootKey::kUsers);
  return found->key ? errors::ERROR_SUCCESS : errors::ERROR_FILE_NOT_FOUND;
}

// For calls on a key the caller already has open: if it is not there now, it was deleted in the
// meantime, which Windows reports with a code of its own.
std::uint32_t Registry::FindOpen(RootKey root, const KeyPath& path, Found* found) {
  std::uint32_t status = Find(root, path, found);
  return status == errors::ERROR_FILE_NOT_FOUND ? errors::ERROR_KEY_DELETED : status;
}

// Lists the subkeys a program sees: the merge of both class keys, the plain list of one key, or,
// at a mount root, the base hive's keys together with the mounted hives.
std::vector<SubkeyEntry> Registry::Subkeys(RootKey root, const Found& found) {
  std::vector<SubkeyEntry> entries;
  auto entry = [](const RegKey& key) {
    return SubkeyEntry{key.name(), key.class_name(), key.modified()};
  };
  if (found.other) {
    MergedWalk walk;
    while (const RegKey* key = walk.Next(*found.key, *found.other))
      entries.push_back(entry(*key));
    return entries;
  }
  for (std::size_t i = 0; i < found.key->subkey_count(); ++i)
    entries.push_back(entry(found.key->subkey(i)));
  if (!found.mount_root)
    return entries;
  if (root == RootKey::kUsers)
    RefreshUserKey();
  SyncMounts();
  for (const auto& mount : mounts_) {
    // A mounted hive that cannot be read is left out of the list; the call itself does not fail.
    if (mount->root == root && mount->hive->Sync())
      entries.push_back({mount->name, {}, mount->hive->root().modified()});
  }
  // Sorts positions by folded name instead of the entries themselves. The sort is stable and the
  // first of equal names is kept, so a base key Foo and a mount FOO are listed once, as Foo.
  std::vector<std::pair<std::u16string, std::size_t>> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    order.emplace_back(FoldName(entries[i].name), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SubkeyEntry> sorted;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 0 || order[i].first != order[i - 1].first)
      sorted.push_back(std::move(entries[order[i].second]));
  }
  return sorted;
}

// Callers hold a WriteScope on the hive and have checked the key inside it.
std::uint32_t Registry::Commit(Hive& hive, const HiveChange& change) {
  if (!hive.Commit(change)) {
    problem_ = hive.error();
    return errors::ERROR_REGISTRY_IO_FAILED;
  }
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::OpenKey(RootKey root, const KeyPath& path) {
  std::lock_guard lock(mutex_);
  Found found;
  return Find(root, path, &found);
}

// Opens the key or creates it. The first opened_depth parts of path belong to a key the caller
// already has open: {Software, A, B} with depth 1 means A\B below an open Software.
std::uint32_t Registry::CreateKey(RootKey root,
                                  const KeyPath& path,
                                  std::u16string_view class_name,
                                  bool* created,
                                  std::size_t opened_depth,
                                  bool may_create) {
  std::lock_guard lock(mutex_);
  *created = false;
  Found found;
  std::uint32_t status = Find(root, path, &found);
  if (status == errors::ERROR_SUCCESS)
    return status;
  if (status != errors::ERROR_FILE_NOT_FOUND)
    return status;
  // If the open key itself has gone, the call must fail; otherwise creating the path would bring
  // the deleted key back.
  if (opened_depth > 0) {
    Found opened;
    KeyPath opened_path(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(opened_depth));
    status = FindOpen(root, opened_path, &opened);
    if (status != errors::ERROR_SUCCESS)
      return status;
  }
  // Checked only once the key is known to be missing, so an existing key opens without the right
  // to create.
  if (!may_create)
    return errors::ERROR_ACCESS_DENIED;
  Place place = found.place;
  if (root == RootKey::kClassesRoot && PerUserClasses()) {
    // A new class key goes to the user's classes when its parent is there, else the machine's.
    KeyPath full = ClassesPath(path);
    KeyPath parent(full.begin(), full.end() - 1);
    // For an empty path the key is Software\Classes itself, which is made in the machine's hive.
    place = {user_->root().Find(parent) && !path.empty() ? user_.get() : system_.get(), full};
  }
  // HKEY_USERS has no file behind it; keys directly below it are mounted hives and come from
  // LoadHive.
  if (place.hive == users_base_.get())
    return errors::ERROR_ACCESS_DENIED;
  if (place.path.size() > kMaxKeyDepth)
    return errors::ERROR_INVALID_PARAMETER;
  Hive::WriteScope scope(*place.hive);
  if (!scope.ok())
    return Broken(*place.hive);
  // Another process may have created the key before the scope was taken. That is success, but with
  // created left false.
  if (place.hive->root().Find(place.path))
    return errors::ERROR_SUCCESS;
  // The handle's key may have gone while the lock was being taken (checked above for the merged
  // view of HKEY_CLASSES_ROOT, where it may live in the other hive).
  std::size_t below_opened = path.size() - opened_depth;
  if (opened_depth > 0 && root != RootKey::kClassesRoot &&
      !place.hive->root().Find(KeyPath(place.path.begin(), place.path.end() - below_opened)))
    return errors::ERROR_KEY_DELETED;
  HiveChange change;
  change.kind = HiveChange::Kind::kCreateKey;
  change.time = FileTimeNow();
  change.path = place.path;
  change.class_name = class_name;
  status = Commit(*place.hive, change);
  *created = status == errors::ERROR_SUCCESS;
  return status;
}

std::uint32_t Registry::QueryInfo(RootKey root, const KeyPath& path, KeyInfo* info) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  *info = KeyInfo();
  Describe(*found.key, info);
  // Uses the same list as enumeration at merged keys and mount roots, so the count agrees with
  // what EnumKey hands out there.
  auto subkeys = Subkeys(root, found);
  info->subkeys = static_cast<std::uint32_t>(subkeys.size());
  for (const auto& sub : subkeys) {
    info->max_subkey_name =
        std::max(info->max_subkey_name, static_cast<std::uint32_t>(sub.name.size()));
    info->max_class = std::max(info->max_class, static_cast<std::uint32_t>(sub.class_name.size()));
  }
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::EnumKey(RootKey root,
                                const KeyPath& path,
                                std::size_t index,
                                SubkeyEntry* entry) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  // The common case reads the subkey by its index, without building a list.
  if (!found.other && !found.mount_root) {
    if (index >= found.key->subkey_count())
      return errors::ERROR_NO_MORE_ITEMS;
    const RegKey& sub = found.key->subkey(index);
    *entry = {sub.name(), sub.class_name(), sub.modified()};
    return errors::ERROR_SUCCESS;
  }
  if (found.other) {
    // Goes on from where the previous call stopped while both hives are unchanged.
    MergedCursor& cursor = merged_cursor_;
    // Pointers alone would not do: a key changed in place keeps its address, so the generations
    // have to match too.
    std::pair generations{user_->generation(), system_->generation()};
    bool same = cursor.user == found.key && cursor.machine == found.other &&
                cursor.generations == generations;
    // cursor.index counts the keys already taken, and last is the newest of them. After index 3 it
    // is 4: asking for 3 again reuses last, asking for 4 takes one step, and asking for 2 starts
    // over. With 5 keys, asking for index 5 leaves the count at 5 and last null, so going back to
    // index 4 must start over as well.
    if (!same || cursor.index > index + 1 || (cursor.index == index + 1 && !cursor.last))
      cursor = {found.key, found.other, generations, 0, {}, nullptr};
    const RegKey* chosen = cursor.index == index + 1 ? cursor.last : nullptr;
    while (cursor.index <= index) {
      chosen = cursor.walk.Next(*found.key, *found.other);
      cursor.last = chosen;
      if (!chosen)
        break;
      ++cursor.index;
    }
    if (!chosen)
      return errors::ERROR_NO_MORE_ITEMS;
    *entry = {chosen->name(), chosen->class_name(), chosen->modified()};
    return errors::ERROR_SUCCESS;
  }
  // At a mount root the sorted list is built anew on each call, so an index can shift when hives
  // are loaded or unloaded between calls.
  auto subkeys = Subkeys(root, found);
  if (index >= subkeys.size())
    return errors::ERROR_NO_MORE_ITEMS;
  *entry = std::move(subkeys[index]);
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::EnumValue(RootKey root,
                                  const KeyPath& path,
                                  std::size_t index,
                                  RegValue* value) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  // The values come from the main key alone; where both class hives hold the key, the machine's
  // values are not added.
  if (index >= found.key->value_count())
    return errors::ERROR_NO_MORE_ITEMS;
  *value = found.key->value(index);
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::QueryValue(RootKey root,
                                   const KeyPath& path,
                                   std::u16string_view name,
                                   RegValue* value) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  const RegValue* stored = found.key->FindValue(name);
  // A missing value gives ERROR_FILE_NOT_FOUND, a missing key ERROR_KEY_DELETED, so callers can
  // tell the two apart.
  if (!stored)
    return errors::ERROR_FILE_NOT_FOUND;
  *value = *stored;
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::SetValue(RootKey root, const KeyPath& path, const RegValue& value) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  // HKEY_USERS itself has no file that could keep a value.
  if (found.mount_root && root == RootKey::kUsers)
    return errors::ERROR_ACCESS_DENIED;
  Hive& hive = *found.place.hive;
  Hive::WriteScope scope(hive);
  if (!scope.ok())
    return Broken(hive);
  // The key found above may have been deleted by another process before the scope was taken, so
  // the pointer from Find is not relied on.
  if (!hive.root().Find(found.place.path))
    return errors::ERROR_KEY_DELETED;
  HiveChange change;
  change.kind = HiveChange::Kind::kSetValue;
  change.time = FileTimeNow();
  change.path = found.place.path;
  change.value = value;
  return Commit(hive, change);
}

std::uint32_t Registry::DeleteValue(RootKey root, const KeyPath& path, std::u16string_view name) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  Hive& hive = *found.place.hive;
  Hive::WriteScope scope(hive);
  if (!scope.ok())
    return Broken(hive);
  RegKey* key = hive.root().Find(found.place.path);
  if (!key)
    return errors::ERROR_KEY_DELETED;
  // Checked before committing, so that no change is recorded for a value that is not there.
  if (!key->FindValue(name))
    return errors::ERROR_FILE_NOT_FOUND;
  HiveChange change;
  change.kind = HiveChange::Kind::kDeleteValue;
  change.time = FileTimeNow();
  change.path = found.place.path;
  change.value.name = name;
  return Commit(hive, change);
}

std::uint32_t Registry::DeleteKey(RootKey root, const KeyPath& path) {
  std::lock_guard lock(mutex_);
  if (path.empty())
    return errors::ERROR_ACCESS_DENIED;
  // The top key of a mounted hive goes away through UnloadHive, not by deletion.
  if (path.size() == 1 && (root == RootKey::kUsers || root == RootKey::kLocalMachine) &&
      FindMount(root, path[0]))
    return errors::ERROR_ACCESS_DENIED;
  Found found;
  std::uint32_t status = Find(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  // Only the hive that Find chose is changed. When both class hives hold the key, the user's is
  // deleted and the machine's then shows through.
  Hive& hive = *found.place.hive;
  // Refreshes os_ for the check below, which depends on the Windows version.
  PerUserClasses();
  Hive::WriteScope scope(hive);
  if (!scope.ok())
    return Broken(hive);
  RegKey* key = hive.root().Find(found.place.path);
  if (!key)
    return errors::ERROR_FILE_NOT_FOUND;
  // The NT family refuses to delete a key that has subkeys; for other versions the change is
  // committed for the key as it is.
  if (IsNtFamily(os_) && key->subkey_count() > 0)
    return errors::ERROR_ACCESS_DENIED;
  HiveChange change;
  change.kind = HiveChange::Kind::kDeleteKey;
  change.time = FileTimeNow();
  change.path = found.place.path;
  return Commit(hive, change);
}

std::uint32_t Registry::Flush(RootKey root, const KeyPath& path) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = Find(root, path, &found);
  // A missing key is no failure here: Find has still filled in the hive, and that is what gets
  // folded.
  if (status != errors::ERROR_SUCCESS && status != errors::ERROR_FILE_NOT_FOUND)
    return status;
  std::vector<Hive*> hives{found.place.hive};
  // The merged view draws on both hives, whichever of them holds the key.
  if (root == RootKey::kClassesRoot)
    hives = {system_.get(), user_.get()};
  for (Hive* hive : hives) {
    if (!hive->Fold()) {
      problem_ = hive->error();
      return errors::ERROR_REGISTRY_IO_FAILED;
    }
  }
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::LoadHive(RootKey root,
                                 std::u16string_view name,
                                 const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  // The name becomes a single key directly below the root, so it may not be empty or contain a
  // backslash.
  if ((root != RootKey::kUsers && root != RootKey::kLocalMachine) || name.empty() ||
      name.find(u'\\') != std::u16string_view::npos)
    return errors::ERROR_INVALID_PARAMETER;
  if (FindMount(root, name))
    return errors::ERROR_SHARING_VIOLATION;
  if (root == RootKey::kLocalMachine) {
    if (!system_->Sync())
      return Broken(*system_);
    // A mount wins over a key of the same name in Resolve, so loading here would hide an existing
    // key of the system hive.
    if (system_->root().FindSubkey(name))
      return errors::ERROR_SHARING_VIOLATION;
  }
  std::error_code ec;
  // Canonical paths catch the same file under another spelling; the weak form also accepts a file
  // that does not exist yet.
  auto wanted = std::filesystem::weakly_canonical(file, ec);
  for (Hive* hive : {system_.get(), user_.get(), userdef_.get()}) {
    if (std::filesystem::weakly_canonical(hive->file(), ec) == wanted)
      return errors::ERROR_SHARING_VIOLATION;
  }
  for (const auto& mount : mounts_) {
    if (std::filesystem::weakly_canonical(mount->hive->file(), ec) == wanted)
      return errors::ERROR_SHARING_VIOLATION;
  }
  HiveHeader header;
  header.relative_to = root == RootKey::kUsers ? "REGISTRY\\\\User\\\\" : "REGISTRY\\\\Machine\\\\";
  header.relative_to += EscapeText(name);
  auto hive =
      std::make_unique<Hive>(wanted, lock_.get(), header, JournalOfLoadedHive(root_, wanted));
  if (!hive->Sync())
    return Broken(*hive);
  // Reading and folding come before the table entry, so a file that cannot be used is refused
  // before other processes learn of it.
  if (!hive->Fold(true)) {
    problem_ = hive->error();
    return errors::ERROR_REGISTRY_IO_FAILED;
  }
  {
    // The checks above ran without this lock, so another process may since have taken the name or
    // the file. Reading, checking and writing the table under one lock lets only one of them win.
    FileLockGuard guard(*lock_, true);
    auto entries = mount_table_->Read();
    char root_letter = root == RootKey::kUsers ? 'U' : 'M';
    for (const auto& entry : entries) {
      bool same_name = entry.root == root_letter && FoldName(entry.name) == FoldName(name);
      if (same_name || std::filesystem::weakly_canonical(entry.file, ec) == wanted)
        return errors::ERROR_SHARING_VIOLATION;
    }
    // The process key marks who loaded the hive; Shutdown uses it to find the entries to remove.
    entries.push_back({root_letter, std::u16string(name), wanted, LookupProcessKey(::getpid())});
    if (!mount_table_->Write(entries)) {
      problem_ = "cannot write " + mount_table_->file().string();
      return errors::ERROR_REGISTRY_IO_FAILED;
    }
  }
  Hive* raw = hive.get();
  // Root, name and file equal the table entry just written, so the next SyncMounts recognises this
  // mount and does not load the hive twice.
  mounts_.push_back(
      std::make_unique<Mount>(Mount{root, std::u16string(name), raw, std::move(hive)}));
  return errors::ERROR_SUCCESS;
}

bool Registry::IsLoadedHive(RootKey root, std::u16string_view name) {
  std::lock_guard lock(mutex_);
  Mount* mount = FindMount(root, name);
  // False for .DEFAULT and the user's own key, which are mounted but not loaded.
  return mount && mount->owned;
}

std::uint32_t Registry::UnloadHive(RootKey root, std::u16string_view name) {
  std::lock_guard lock(mutex_);
  if (root != RootKey::kUsers && root != RootKey::kLocalMachine)
    return errors::ERROR_INVALID_PARAMETER;
  Mount* mount = FindMount(root, name);
  // Tells an ordinary key, which cannot be unloaded, from a name that does not exist.
  if (!mount) {
    Found found;
    std::uint32_t status = Find(root, {std::u16string(name)}, &found);
    return status == errors::ERROR_SUCCESS ? errors::ERROR_INVALID_PARAMETER : status;
  }
  if (!mount->owned)
    return errors::ERROR_ACCESS_DENIED;
  // Folded while still mounted: on failure the hive stays loaded and usable.
  if (!mount->hive->Fold()) {
    problem_ = mount->hive->error();
    return errors::ERROR_REGISTRY_IO_FAILED;
  }
  {
    FileLockGuard guard(*lock_, true);
    auto entries = mount_table_->Read();
    char root_letter = root == RootKey::kUsers ? 'U' : 'M';
    // The entry goes whichever process loaded the hive; the others drop their mounts at their next
    // SyncMounts.
    std::erase_if(entries, [&](const HiveMount& entry) {
      return entry.root == root_letter && FoldName(entry.name) == FoldName(name);
    });
    if (!mount_table_->Write(entries)) {
      problem_ = "cannot write " + mount_table_->file().string();
      return errors::ERROR_REGISTRY_IO_FAILED;
    }
  }
  // Comes last, since it destroys the hive and leaves mount dangling. If the table could not be
  // written, the mount has stayed.
  mounts_.erase(std::find_if(mounts_.begin(), mounts_.end(),
                             [&](const auto& m) { return m.get() == mount; }));
  return errors::ERROR_SUCCESS;
}

std::uint32_t Registry::SaveKey(RootKey root,
                                const KeyPath& path,
                                const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  Found found;
  std::uint32_t status = FindOpen(root, path, &found);
  if (status != errors::ERROR_SUCCESS)
    return status;
  std::error_code ec;
  // An early refusal that spares the work; the link() below is what decides.
  if (std::filesystem::exists(file, ec))
    return errors::ERROR_ALREADY_EXISTS;
  HiveHeader header;
  // Builds the header line in its escaped form. HKEY_CURRENT_USER is written under the user's real
  // key name, so Software\Foo there ends as "User\\", the user key, then "\\Software\\Foo".
  std::string relative = "REGISTRY\\\\";
  switch (root) {
    case RootKey::kUsers:
      relative += "User";
      break;
    case RootKey::kCurrentUser:
      relative += "User\\\\" + EscapeText(user_key_);
      break;
    case RootKey::kClassesRoot:
      relative += "Machine\\\\Software\\\\Classes";
      break;
    default:
      relative += "Machine";
      break;
  }
  for (const auto& part : path) {
    relative += "\\\\";
    relative += EscapeText(part);
  }
  header.relative_to = relative;
  // The saved key becomes the root of the new hive, so it is cloned without its name.
  std::string text = WriteHive(*found.key->Clone(u""), header);
  // The process id keeps two processes that save to the same name from writing into one temporary
  // file.
  auto temporary = file.string() + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return errno == ENOENT ? errors::ERROR_PATH_NOT_FOUND : errors::ERROR_ACCESS_DENIED;
  // A short write counts as failure. The data is synced before the final name is made, so that
  // name does not appear on a half-written file.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ::close(fd);
  // link() refuses an existing name, so a file made meanwhile is never replaced.
  int linked = ok ? ::link(temporary.c_str(), file.c_str()) : -1;
  // Saved at once, because the unlink below may overwrite errno.
  int link_errno = errno;
  ::unlink(temporary.c_str());
  if (!ok)
    return errors::ERROR_REGISTRY_IO_FAILED;
  if (linked != 0)
    return link_errno == EEXIST ? errors::ERROR_ALREADY_EXISTS : errors::ERROR_REGISTRY_IO_FAILED;
  return errors::ERROR_SUCCESS;
}

void Registry::FoldAll() {
  std::lock_guard lock(mutex_);
  FoldLocked();
}

// Needs mutex_ held, as in FoldAll and Shutdown. Mounts that own no hive are skipped because
// theirs are among the three folded first.
void Registry::FoldLocked() {
  for (Hive* hive : {system_.get(), user_.get(), userdef_.get()})
    hive->Fold();
  for (const auto& mount : mounts_) {
    if (mount->owned)
      mount->hive->Fold();
  }
}

}  // namespace machine
