/*
 * Runs a task on a given state, which is stored before Run so that the task can reach it and the
 * error text can be taken from its driver's status, or from code 0 when there is none.
 */
#include "wizard/core/grell_task.h"

#include "shared/errors/system_error.h"

bool GrellTask::Perform(const GrellStatePtr& state) {
  message_.clear();
  state_ = state;
  return Run();
}

std::string GrellTask::GetStatusErrorText() const {
  const KYVEngineDriverPtr driver = state_ ? state_->GetEngineDriver() : KYVEngineDriverPtr();
  const StatusPtr status = driver ? driver->GetStatus() : StatusPtr();
  return SystemError(status ? status->GetErrorCode() : 0).Message();
}
