// The tasks that load, create and re-create the KYV file named by "KYVFileName".
#ifndef WIZARD_CORE_TASKS_KYV_FILE_TASKS_H_
#define WIZARD_CORE_TASKS_KYV_FILE_TASKS_H_

#include "wizard/core/grell_task.h"

// Loads the KYV file to apply; its options replace the engine's, so the option caches go.
class ApplyKYVFileTask : public GrellTask {
 protected:
  bool Run() override;
};

class CreateKYVTask : public GrellTask {
 protected:
  bool Run() override;
  // Whether the file is re-created from the one the engine made before.
  virtual bool Modifies() const { return false; }
};

class ModifyKYVTask : public CreateKYVTask {
 protected:
  bool Modifies() const override { return true; }
};

#endif  // WIZARD_CORE_TASKS_KYV_FILE_TASKS_H_
