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

std::string KeyName(int root, const machine::KeyPath& path) {
  std::u16string joined;
  for (const auto& component : path)
    joined += machine::FoldName(component) + u'\\';
  return std::to_string(root) + "\t" + WideToUtf8(joined).value_or(std::string());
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
    auto it = descriptors_.find(key);
    return it == descriptors_.end() ? std::vector<BYTE>() : it->second;
  }

  bool HasAny(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    Refresh();
    auto it = descriptors_.lower_bound(prefix);
    return it != descriptors_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
  }

  // Applies `change` to the store on disk under the machine-wide lock.
  template <class Change>
  void Update(Change&& change) {
    fs::create_directories(StoreFile().parent_path());
    machine::FileLock file_lock(StoreFile().string() + ".lock");
    machine::FileLockGuard guard(file_lock, true);
    std::lock_guard lock(mutex_);
    Refresh();
    change(descriptors_);
    std::ostringstream out;
    for (const auto& [key, descriptor] : descriptors_)
      out << key << '\t' << SecurityToText(descriptor) << '\n';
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
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      auto last = line.rfind('\t');
      if (last == std::string::npos)
        continue;
      auto descriptor = SecurityFromText(std::string_view(line).substr(last + 1));
      if (!descriptor.empty())
        descriptors_[line.substr(0, last)] = std::move(descriptor);
    }
    stamp_ = stamp;
  }

  std::mutex mutex_;
  std::string stamp_;
  Descriptors descriptors_;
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
  TheStore().Update(
      [&](Descriptors& descriptors) { descriptors[KeyName(root, path)] = descriptor; });
}

void ForgetKeySecurity(int root, const machine::KeyPath& path) {
  std::string prefix = KeyName(root, path);
  if (!TheStore().HasAny(prefix))
    return;
  TheStore().Update([&](Descriptors& descriptors) {
    for (auto it = descriptors.lower_bound(prefix);
         it != descriptors.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
      it = descriptors.erase(it);
  });
}

}  // namespace win
