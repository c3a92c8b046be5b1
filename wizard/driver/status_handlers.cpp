/*
 * Ignores status events by default; the migrating handler answers a finish by setting
 * "IsMigrating" to false, if it has a property bag.
 */
#include "wizard/driver/status_handlers.h"

#include "shared/values/value_property_manager.h"

void GenericStatusHandler::OnCancelChange(bool) {}

void GenericStatusHandler::OnFinishChange(bool) {}

void GenericStatusHandler::OnStatusReset() {}

void MigratingStatusHandler::OnFinishChange(bool) {
  if (!properties_)
    return;
  // Removed first because the bag can hold two entries of one name.
  properties_->Remove(ValueProperty("IsMigrating", true, true, true));
  properties_->Add(ValueProperty("IsMigrating", false, true, true));
}
