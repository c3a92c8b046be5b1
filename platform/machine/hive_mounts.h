// The hives loaded with RegLoadKey, shared by every process of a machine root through a small
// file ("registry-hives" in the machine's state folder), one line per hive:
//   <U or M> TAB <key name> TAB <hive file> TAB <process id> TAB <process start time>
// naming the root (HKEY_USERS or HKEY_LOCAL_MACHINE), the key, the host file and the process
// that loaded it; names are escaped as in hive files. A hive stays loaded until it is unloaded
// or the process that loaded it ends; a later process that reuses its id does not keep it. Callers
// hold the machine's registry lock around Read and Write.
#ifndef PLATFORM_MACHINE_HIVE_MOUNTS_H_
#define PLATFORM_MACHINE_HIVE_MOUNTS_H_

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/process_key.h"

namespace machine {

struct HiveMount {
  char root = 'U';  // 'U' HKEY_USERS, 'M' HKEY_LOCAL_MACHINE
  std::u16string name;
  std::filesystem::path file;
  ProcessKey process;
};

class HiveMountTable {
 public:
  explicit HiveMountTable(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // True when the file differs from what Read or Write last saw.
  bool Changed() const;
  // The hives of processes still running.
  std::vector<HiveMount> Read();
  // Replaces the file (temporary file, then rename); false when it cannot be written.
  bool Write(const std::vector<HiveMount>& mounts);

 private:
  struct Stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    bool operator==(const Stamp& other) const;
  };
  Stamp Current() const;

  std::filesystem::path file_;
  Stamp seen_;
  bool read_ = false;
};

}  // namespace machine

#endif  // PLATFORM_MACHINE_HIVE_MOUNTS_H_
