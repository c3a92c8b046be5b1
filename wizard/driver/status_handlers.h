// What a driver does with its engine status's events: nothing between migrations, and while one
// runs, record its end in the driver's property bag.
#ifndef WIZARD_DRIVER_STATUS_HANDLERS_H_
#define WIZARD_DRIVER_STATUS_HANDLERS_H_

#include "shared/memory/reference_counter.h"

class ValuePropertyManager;

class GenericStatusHandler : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  virtual void OnCancelChange(bool cancelled);
  virtual void OnFinishChange(bool finished);
  virtual void OnStatusReset();
};

using GenericStatusHandlerPtr = ShareableReferenceCounterPtr<GenericStatusHandler>;

class MigratingStatusHandler : public GenericStatusHandler {
 public:
  explicit MigratingStatusHandler(ValuePropertyManager* properties) : properties_(properties) {}

  // Whatever the flag: "IsMigrating" true becomes false.
  void OnFinishChange(bool finished) override;

 private:
  ValuePropertyManager* properties_;
};

#endif  // WIZARD_DRIVER_STATUS_HANDLERS_H_
