// The shortcuts that a shortcut map ties to one script, which the storing and applying passes
// carry for an application's item.
#ifndef ENGINE_EXECUTOR_SCRIPT_SHORTCUTS_H_
#define ENGINE_EXECUTOR_SCRIPT_SHORTCUTS_H_

#include <functional>

#include "shared/process/status.h"

class FilePath;
class ShortcutMap;
class ShortcutMapping;

// Calls `visit` with each mapping of `script` in the map's order, until `status` is cancelled.
void ForEachScriptShortcut(ShortcutMap& map,
                           const FilePath& script,
                           const StatusPtr& status,
                           const std::function<void(const ShortcutMapping&)>& visit);

#endif  // ENGINE_EXECUTOR_SCRIPT_SHORTCUTS_H_
