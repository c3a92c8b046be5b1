#include "platform/win/process_table.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/win/library.h"
#include "platform/win/sync_lock.h"

namespace win {
namespace {

SharedProcess* Entry(SharedSegment& segment, const ProcessKey& key) {
  for (auto& entry : segment.processes) {
    if (entry.process.pid != 0 && entry.process == key)
      return &entry;
  }
  return nullptr;
}

// An entry to reuse: a free one if any, else one of a process that has ended (the newest exit
// codes are kept as long as the table has room).
SharedProcess* FreeEntry(SharedSegment& segment) {
  for (auto& entry : segment.processes) {
    if (entry.process.pid == 0)
      return &entry;
  }
  for (auto& entry : segment.processes) {
    if (!IsProcessAlive(entry.process))
      return &entry;
  }
  return nullptr;
}

}  // namespace

void RecordOpeningProcess(SharedSegment& segment) {
  if (Entry(segment, CurrentProcessKey()))
    return;
  char image[MAX_PATH] = {};
  GetModuleFileName(nullptr, image, MAX_PATH);
  if (SharedProcess* entry = FreeEntry(segment)) {
    *entry = SharedProcess{};
    entry->process = CurrentProcessKey();
    entry->parent = static_cast<std::int32_t>(getppid());
    CopyText(entry->image, kTextCapacity, image);
  }
}

bool RecordProcess(const ProcessKey& key, std::int32_t parent, const std::string& image) {
  ObjectNamespaceLock lock;
  SharedSegment& segment = lock.segment();
  RecordOpeningProcess(segment);
  SharedProcess* entry = Entry(segment, key);
  if (!entry) {
    entry = FreeEntry(segment);
    if (!entry)
      return false;
    *entry = SharedProcess{};
  }
  entry->process = key;
  entry->parent = parent;
  CopyText(entry->image, kTextCapacity, image);
  return true;
}

void RecordExit(const ProcessKey& key, DWORD exit_code, MachineNamespace* ns) {
  ObjectNamespaceLock lock(ns);
  RecordOpeningProcess(lock.segment());  // a child may end before its parent has recorded it
  if (SharedProcess* entry = Entry(lock.segment(), key)) {
    entry->exited = 1;
    entry->exit_code = exit_code;
  }
}

std::optional<SharedProcess> FindProcess(const ProcessKey& key, MachineNamespace* ns) {
  ObjectNamespaceLock lock(ns);
  RecordOpeningProcess(lock.segment());
  if (SharedProcess* entry = Entry(lock.segment(), key))
    return *entry;
  return std::nullopt;
}

std::optional<SharedProcess> FindProcessById(std::int32_t pid) {
  ProcessKey key = LookupProcessKey(pid);
  if (key.pid == 0)
    return std::nullopt;
  return FindProcess(key);
}

std::vector<SharedProcess> LiveProcesses() {
  ObjectNamespaceLock lock;
  RecordOpeningProcess(lock.segment());
  std::vector<SharedProcess> live;
  for (auto& entry : lock.segment().processes) {
    if (entry.process.pid == 0)
      continue;
    if (IsProcessAlive(entry.process))
      live.push_back(entry);
  }
  return live;
}

std::vector<SharedProcess> RunningProcesses() {
  std::lock_guard lock(SyncMutex());
  return LiveProcesses();
}

}  // namespace win
