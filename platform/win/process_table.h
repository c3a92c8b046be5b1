// The machine's table of running processes (in the object namespace). Internal.
#ifndef PLATFORM_WIN_PROCESS_TABLE_H_
#define PLATFORM_WIN_PROCESS_TABLE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/object_namespace.h"

namespace win {

// Lists the calling process in a machine's table when it maps that machine's namespace, so every
// process working on the machine is listed, not only those started through CreateProcess. With
// the namespace's file lock held.
void RecordOpeningProcess(SharedSegment& segment);

// All with the sync lock held.
// Adds (or updates) the entry of a process; false when the table is full.
bool RecordProcess(const ProcessKey& key, std::int32_t parent, const std::string& image);
// Notes the exit code a process ended (or is being ended) with, in `ns` (default: the current
// machine's namespace).
void RecordExit(const ProcessKey& key, DWORD exit_code, MachineNamespace* ns = nullptr);
std::optional<SharedProcess> FindProcess(const ProcessKey& key, MachineNamespace* ns = nullptr);
std::optional<SharedProcess> FindProcessById(std::int32_t pid);
// The entries of processes still running.
std::vector<SharedProcess> LiveProcesses();
// The same, taking the sync lock itself.
std::vector<SharedProcess> RunningProcesses();

class Waitable;
// The object behind GetCurrentProcess().
std::shared_ptr<Waitable> CurrentProcessWaitable();

}  // namespace win

#endif  // PLATFORM_WIN_PROCESS_TABLE_H_
