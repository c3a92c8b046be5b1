/*
 * Carries out the policies that change the status: one clears it beforehand, the other finishes it
 * afterwards.
 */
#include "engine/dispatch/status_policies.h"

#include <string>

#include "shared/process/status.h"

void ResetStatusPolicy::Apply(Status& status) {
  status.RemoveChildStatus();
  status.Reset();
}

void SettingFinishedPolicy::Apply(Status& status) {
  status.SetFinished(true);
  status.SetStatusText(std::string());
  status.SetStatusLabelText(std::string());
}
