// Where an executor's undo file goes, decided before its first option is recorded, and whether
// options already undone may be undone again.
#ifndef ENGINE_STORAGE_UNDO_LOG_H_
#define ENGINE_STORAGE_UNDO_LOG_H_

class ExecutorThread;

// Once per executor (or when forced) with "Undo log enabled?" on: resolves "Undo log path" (kept
// apart from the log files), expands its variables and makes it the executor's undo file, unique
// when "Create unique undo logs?" asks for it. Overwriting an existing file is asked about unless
// "Don't warn of undo overwrite." is set; the box's check box sets that option. False when the
// user refuses. With undo logging off, "Last undo Log" is emptied.
bool PrepareUndoLog(ExecutorThread& executor, bool force);

// The option "Allow Multiple Undo", read once per process.
bool IsMultipleUndoAllowed();
// Forgets the value read and the executor prepared last (a new options file).
void ResetUndoLogState();

#endif  // ENGINE_STORAGE_UNDO_LOG_H_
