#include "engine/executor/script_shortcuts.h"

#include "engine/settings/shortcut_map.h"
#include "engine/settings/shortcut_mapping.h"
#include "shared/paths/file_path.h"

void ForEachScriptShortcut(ShortcutMap& map,
                           const FilePath& script,
                           const StatusPtr& status,
                           const std::function<void(const ShortcutMapping&)>& visit) {
  if (script.GetString().empty())
    return;
  ShortcutMap::Iterator mapping = map.FindScriptPath(script);
  while (mapping.IsValid() && !status->IsCancelled()) {
    visit(mapping.GetMapping());
    // A search starts on the mapping it is given: the next one is searched from the one after.
    ++mapping;
    mapping = map.FindScriptPath(script, mapping);
  }
}
