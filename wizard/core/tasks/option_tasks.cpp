/*
 * Each task writes fixed values through the one shared options accessor and returns true when they
 * are set. The undo task alone can return false: it first needs an engine driver in the state, and
 * without one no option is touched.
 */
#include "wizard/core/tasks/option_tasks.h"

#include "wizard/core/grell_options_manager.h"
#include "wizard/core/tasks/undo_name.h"

bool RequiredOptionsTask::Run() {
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  options.SetBoolean("Ignore document extensions?", false, true);
  options.SetBoolean("Show Applications for Migration?", false, true);
  options.SetInteger("Event log level", 2, true);
  return true;
}

bool SetSelfExtractingKYVTask::Run() {
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  options.SetBoolean("Create Self Extracting KYV File?", true, true);
  options.SetBoolean("Self Extracting Automatic Cleanup?", true, true);
  options.SetBoolean("Self Extracting Include KYV Library Installer", true, true);
  return true;
}

bool SetUndoNameTask::Run() {
  if (!GetState()->GetEngineDriver())
    return false;
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  // MakeUndoName reads the clock here, so the name is settled when the task runs and a later run
  // gives another name.
  options.SetString("Undo log path", MakeUndoName(), true);
  options.SetBoolean("Create Self Extracting Undo Files", true, true);
  options.SetBoolean("Undo log enabled?", true, true);
  options.SetBoolean("Create unique undo logs?", false, true);
  return true;
}
