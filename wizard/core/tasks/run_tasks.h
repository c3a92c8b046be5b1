// The tasks that load the migration's template and undo an applied migration.
#ifndef WIZARD_CORE_TASKS_RUN_TASKS_H_
#define WIZARD_CORE_TASKS_RUN_TASKS_H_

#include "wizard/core/grell_task.h"

// A template that cannot be loaded is told at once in a warning box naming it; the task's own
// message stays empty.
class LoadTemplateTask : public GrellTask {
 protected:
  bool Run() override;
};

class UndoTask : public GrellTask {
 protected:
  bool Run() override;
};

#endif  // WIZARD_CORE_TASKS_RUN_TASKS_H_
