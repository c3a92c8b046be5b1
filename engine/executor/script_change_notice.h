// What the applying and validating walks do when they reach an item: the executor's path map
// hears once of each change of script, and after a change the script state forgets the failure
// of the script before.
#ifndef ENGINE_EXECUTOR_SCRIPT_CHANGE_NOTICE_H_
#define ENGINE_EXECUTOR_SCRIPT_CHANGE_NOTICE_H_

class ExecutorScriptState;
class FilePath;

// `previous_script` (empty at the walk's start) becomes the state's current script.
void NoteScriptChange(ExecutorScriptState& state, FilePath& previous_script);

#endif  // ENGINE_EXECUTOR_SCRIPT_CHANGE_NOTICE_H_
