// A process of the host, told apart from a later process that reuses its id by its start time.
#ifndef PLATFORM_MACHINE_PROCESS_KEY_H_
#define PLATFORM_MACHINE_PROCESS_KEY_H_

#include <cstdint>

namespace machine {

struct ProcessKey {
  std::int32_t pid = 0;
  std::uint64_t start_time = 0;  // clock ticks since the host started, as /proc gives it

  bool operator==(const ProcessKey&) const = default;
};

ProcessKey CurrentProcessKey();
// The key of a running process, or a key with pid 0 when no such process runs (ended processes
// waiting to be reaped count as ended, unless `include_ended`).
ProcessKey LookupProcessKey(std::int32_t pid, bool include_ended = false);
bool IsProcessAlive(const ProcessKey& key);

}  // namespace machine

#endif  // PLATFORM_MACHINE_PROCESS_KEY_H_
