// The wizard state: what the pages, tasks and dialogs share. The shared property bag, the UI
// commands and the current engine driver, handed to every task as a counted reference.
#ifndef WIZARD_CORE_GRELL_STATE_H_
#define WIZARD_CORE_GRELL_STATE_H_

#include "shared/memory/reference_counter.h"
#include "wizard/driver/kyv_engine_driver.h"

class GrellUICommandManager;
class ValuePropertyManager;

class GrellState : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Neither the bag nor the manager is owned; no driver yet.
  GrellState(ValuePropertyManager* bag, GrellUICommandManager* commands)
      : bag_(bag), commands_(commands) {}
  GrellState(const GrellState&) = delete;
  GrellState& operator=(const GrellState&) = delete;

  // The previous driver is released; null leaves none.
  void SetEngineDriver(const KYVEngineDriverPtr& driver) { driver_ = driver; }
  KYVEngineDriverPtr GetEngineDriver() const { return driver_; }
  GrellUICommandManager* GetUICommandManager() const { return commands_; }
  ValuePropertyManager* GetPropertyBag() const { return bag_; }

 private:
  ValuePropertyManager* bag_;
  GrellUICommandManager* commands_;
  KYVEngineDriverPtr driver_;
};

using GrellStatePtr = ShareableReferenceCounterPtr<GrellState>;

#endif  // WIZARD_CORE_GRELL_STATE_H_
