/*
 * Compares the walk's remembered script with the state's current one and acts only on a
 * difference, so further items of the same script leave the path map alone.
 */
#include "engine/executor/script_change_notice.h"

#include <string>

#include "engine/accounts/path_map.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "shared/paths/file_path.h"

void NoteScriptChange(ExecutorScriptState& state, FilePath& previous_script) {
  ExecutorThread* executor = state.GetExecutor();
  const FilePath script(state.GetScriptPath());
  if (previous_script.IsEmpty() || previous_script != script) {
    if (PathMapPtr map =
            executor ? executor->GetPathMapManager().GetPathMap(StatusPtr(), false) : PathMapPtr())
      map->SetScriptContext(script);
    // The walk's first script has no predecessor whose mark could be cleared.
    if (!previous_script.IsEmpty())
      state.MarkScript(false, std::string());
  }
  previous_script = script;
}
