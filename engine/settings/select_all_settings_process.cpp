/*
 * Selects the whole migration: first the account profiles, when several users are supported, then
 * the settings trees kind by kind. Initialize must succeed first, since Execute uses the executor
 * without testing it. The status counts two steps, one for the accounts and one for the trees, and
 * the second has a child status with one step per tree kind.
 */
#include "engine/settings/select_all_settings_process.h"

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_protocol.h"
#include "engine/accounts/system_supports_multi_user.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/settings_tree_manager.h"

bool SelectAllSettingsProcess::Initialize() {
  // Tested before the status is touched, so a refused start leaves it as it was.
  if (!GetExecutor() || !GetExecutor()->GetStorage())
    return false;
  StatusPtr status = GetStatus();
  status->Reset();
  status->SetRange(0, 0);
  status->SetStatusLabelText(" ");
  return WorkerProcess::Initialize();
}

bool SelectAllSettingsProcess::Execute() {
  WorkerProcess::Execute();
  ExecutorThread& executor = *GetExecutor();
  SettingsTreeManager& manager = executor.GetSettingsTreeManager();
  StatusPtr status = GetStatus();
  status->SetRange(0, 2);
  // Asked once per executor: the trees detected so far cover the logged-on user only.
  if (!executor.IsMultiUser() && SystemSupportsMultiUser(executor, true)) {
    executor.SetMultiUser(true);
    // Cleared before the loop below, whose GetTree calls then build the trees again with the
    // multi-user mark already set.
    manager.ClearTrees();
  }
  if (executor.IsMultiUser()) {
    const AccountProfileTreePtr profiles =
        executor.GetAccountProfileManager().GetAccountProfileTree(StatusPtr(), true);
    profiles->SetAllSelected(true);
    // A connected destination also passes the checks on to the other machine.
    if (executor.GetFlag(ExecutorThread::kDestinationSide) && executor.IsConnected())
      AccountProfileProtocol::SendAccountProfileChecks(profiles->GetRoot());
  }
  status->IncrementStatus();

  StatusPtr trees_status = status->CreateChildStatus(true);
  trees_status->SetRange(0, SettingsTreeManager::kKindCount);
  for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount && !status->IsCancelled();
       ++kind) {
    SettingsTreePtr tree = manager.GetTree(
        kind, IsOnMainThread() ? StatusPtr() : trees_status->CreateChildStatus(true));
    // GetTree may end because of a cancellation, so the status is looked at again before the tree
    // is used.
    if (status->IsCancelled())
      break;
    tree->SetAllSelected(true);
    trees_status->IncrementStatus();
  }
  status->IncrementStatus();
  const bool succeeded = !status->IsCancelled() && !status->HasError();
  status->SetFinished(true);
  succeeded_ = succeeded;
  return succeeded;
}
