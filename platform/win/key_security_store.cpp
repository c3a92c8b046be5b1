#include "platform/win/key_security_store.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/machine/atomic_file.h"
#include "platform/machine/file_lock.h"
#include "platform/machine/machine_root.h"
#include "platform/win/codepage.h"
#include "platform/win/object_security.h"

namespace win {
namespace {

namespace fs = std::filesystem;

using Descriptors = std::map<std::string, std::vector<BYTE>>;

// A line that could not be read: as it stands, and where it is.
struct UnreadableLine {
  std::string text;
  std::string where;
};
using UnreadableLines = std::map<std::string, UnreadableLine>;

bool HasPrefix(const std::string& key, const std::string& prefix) {
  return key.compare(0, prefix.size(), prefix) == 0;
}

std::string KeyName(int root, const machine::KeyPath& path) {
  std::u16string joined;
  for (const auto& component : path)
    joined += machine::FoldName(component) + u'\\';
  return std::to_string(root) + "\t" + WideToUtf8(joined).value_or(std::string());
}

// A key name as read, folded as KeyName folds it (a line may have been written by hand).
std::string FoldedKey(const std::string& name) {
  auto wide = Utf8ToWide(name);
  if (!wide)
    return name;
  return WideToUtf8(machine::FoldName(*wide)).value_or(name);
}

fs::path StoreFile() {
  return machine::StateFolder(machine::CurrentRoot()) / "key-security";
}

// The store as last read, reread whenever the file changed.
class Store {
 public:
  std::vector<BYTE> Find(const std::string& key) {
    std::lock_guard lock(mutex_);
    Refresh();
    if (auto bad = unreadable_.find(key); bad != unreadable_.end())
      throw KeySecurityError(bad->second.where + ": the security descriptor cannot be read");
    auto it = descriptors_.find(key);
    return it == descriptors_.end() ? std::vector<BYTE>() : it->second;
  }

  bool HasAny(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    Refresh();
    auto it = descriptors_.lower_bound(prefix);
    auto bad = unreadable_.lower_bound(prefix);
    return (it != descriptors_.end() && HasPrefix(it->first, prefix)) ||
           (bad != unreadable_.end() && HasPrefix(bad->first, prefix));
  }

  // Applies `change` to the store on disk under the machine-wide lock.
  template <class Change>
  void Update(Change&& change) {
    fs::create_directories(StoreFile().parent_path());
    machine::FileLock file_lock(StoreFile().string() + ".lock");
    machine::FileLockGuard guard(file_lock, true);
    std::lock_guard lock(mutex_);
    Refresh();
    change(descriptors_, unreadable_);
    std::ostringstream out;
    for (const auto& [key, descriptor] : descriptors_)
      out << key << '\t' << SecurityToText(descriptor) << '\n';
    for (const auto& [key, line] : unreadable_)
      out << line.text << '\n';
    if (!machine::WriteFileAtomically(StoreFile(), out.str()))
      throw machine::MachineError("cannot write " + StoreFile().string());
    stamp_.clear();
  }

 private:
  void Refresh() {
    std::string file = StoreFile().string();
    struct stat info {};
    std::string stamp = file;
    if (::stat(file.c_str(), &info) == 0) {
      // Appended piece by piece: g++ 12 at -O3 warns falsely on a chain of operator+.
      for (auto part : {static_cast<uintmax_t>(info.st_ino), static_cast<uintmax_t>(info.st_size),
                        static_cast<uintmax_t>(info.st_mtim.tv_sec),
                        static_cast<uintmax_t>(info.st_mtim.tv_nsec)}) {
        stamp += ':';
        stamp += std::to_string(part);
      }
    }
    if (stamp == stamp_)
      return;
    descriptors_.clear();
    unreadable_.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
      if (line.empty())
        continue;
      auto last = line.rfind('\t');
      std::string key = FoldedKey(line.substr(0, last));
      auto descriptor = last == std::string::npos
                            ? std::vector<BYTE>()
                            : SecurityFromText(std::string_view(line).substr(last + 1));
      if (descriptor.empty())
        unreadable_[key] = {line, file + ":" + std::to_string(number)};
      else
        descriptors_[key] = std::move(descriptor);
    }
    stamp_ = stamp;
  }

  std::mutex mutex_;
  std::string stamp_;
  Descriptors descriptors_;
  UnreadableLines unreadable_;
};

Store& TheStore() {
  static auto* store = new Store;
  return *store;
}

}  // namespace

std::vector<BYTE> KeySecurity(int root, const machine::KeyPath& path) {
  return TheStore().Find(KeyName(root, path));
}

void SetKeySecurity(int root, const machine::KeyPath& path, const std::vector<BYTE>& descriptor) {
  std::string key = KeyName(root, path);
  TheStore().Update([&](Descriptors& descriptors, UnreadableLines& unreadable) {
    descriptors[key] = descriptor;
    unreadable.erase(key);
  });
}

void ForgetKeySecurity(int root, const machine::KeyPath& path) {
  std::string prefix = KeyName(root, path);
  if (!TheStore().HasAny(prefix))
    return;
  TheStore().Update([&](Descriptors& descriptors, UnreadableLines& unreadable) {
    for (auto it = descriptors.lower_bound(prefix);
         it != descriptors.end() && HasPrefix(it->first, prefix);)
      it = descriptors.erase(it);
    for (auto it = unreadable.lower_bound(prefix);
         it != unreadable.end() && HasPrefix(it->first, prefix);)
      it = unreadable.erase(it);
  });
}

}  // namespace win
