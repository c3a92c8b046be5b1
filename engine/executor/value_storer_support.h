// What the registry, INI and environment storers share: the status every operation runs under,
// how a value entry is added to the value catalog, when the catalog rather than the machine
// answers a query, and the update of an entry applied with mapping.
#ifndef ENGINE_EXECUTOR_VALUE_STORER_SUPPORT_H_
#define ENGINE_EXECUTOR_VALUE_STORER_SUPPORT_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/kyv_catalog.h"
#include "platform/win/types.h"
#include "shared/logs/auto_log_context.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

class KYV;
class Storage;
class ValueKYV;
class ValuePath;

namespace value_storers {

// The status given, else a new 0..100 one.
StatusPtr OrNewStatus(const StatusPtr& status);

// True when the entry still needs its data: not excluded, and not yet holding data.
bool NeedsData(const KYV& entry);

// Adds the entry to the value catalog below `container`. An entry whose data was stored before
// keeps pointing at that data: adding it again must not move it to where the next data goes.
KYVChangeIteratorPtr AddEntry(Storage& storage, const ValuePath& container, const ValueKYV& entry);

// "%s \"%s\"": how the storers' status shows one item of a container.
std::string ItemStatusText(const std::string& container, const std::string& name);

// Stores each name in turn: the status shows `text` of the name and advances by one after each,
// and `store` gets a child status. False at the first failure or once the status is cancelled.
bool StoreEach(const StatusPtr& status,
               const std::vector<std::string>& names,
               const std::function<std::string(const std::string&)>& text,
               const std::function<bool(const StatusPtr&)>& store);

// Marks the entry applied in this migration.
void MarkApplied(const KYVConstIteratorPtr& entry);

// Cancels the status with `error`; false.
bool Fail(Status& status, win::DWORD error);

// The catalog answers a query only where the caller asks for it and the executor is not on the
// source side.
bool UsesCatalog(bool from_catalog);

// True on the source side of the current executor.
bool IsSourceSide();

// The path as the executor's path map maps it; unchanged without a map or a mapping.
FilePath MapPath(const FilePath& path);

// The Windows folder of the path map's Windows-folder mapping: its source path on the source side
// or when asked for, else its destination path; without that mapping, this machine's.
FilePath GetWindowsFolder(bool source_side);

// A mapped apply of a value entry records its delimiters and the mapped and short-path flags;
// an entry applied before without mapping counts as not applied. Stored delimiters other than
// these are logged.
void UpdateMappedEntry(const KYVConstIteratorPtr& entry,
                       bool mapped,
                       const std::string& delimiters,
                       bool short_path);

// The event log's context extended by `component` for the scope; nothing without an event log.
class EventLogContext {
 public:
  explicit EventLogContext(const std::string& component);

 private:
  std::optional<AutoLogContext> context_;
};

}  // namespace value_storers

#endif  // ENGINE_EXECUTOR_VALUE_STORER_SUPPORT_H_
