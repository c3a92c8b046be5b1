// The tasks that set engine options a migration needs.
#ifndef WIZARD_CORE_TASKS_OPTION_TASKS_H_
#define WIZARD_CORE_TASKS_OPTION_TASKS_H_

#include "wizard/core/grell_task.h"

// No document extensions ignored, no application list, event log level 2.
class RequiredOptionsTask : public GrellTask {
 protected:
  bool Run() override;
};

// The KYV file is made self-extracting, cleaning up after itself and carrying the library
// installer.
class SetSelfExtractingKYVTask : public GrellTask {
 protected:
  bool Run() override;
};

// Names the undo file after the time of the run and turns undo logging on.
class SetUndoNameTask : public GrellTask {
 protected:
  bool Run() override;
};

#endif  // WIZARD_CORE_TASKS_OPTION_TASKS_H_
