/*
 * Gathers shortcut maps from the executor and, in a multi-user migration, from its account
 * profiles, then replaces the caller's iterator with a new one built over them. Execute does the
 * gathering and decides whether the iterator also gets the database-access client. Run wraps it in
 * the process's start and finish steps for callers that only want the iterator filled.
 */
#include "engine/settings/initialize_installed_application_iterator.h"

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/account_profile_map.h"
#include "engine/accounts/account_profile_mapping.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/settings/favrik_migration_process.h"
#include "engine/settings/installed_application.h"
#include "engine/storage/storage.h"

namespace {

constexpr int kRunOnCallersThread = 3;

}  // namespace

InitializeInstalledApplicationIterator::InitializeInstalledApplicationIterator(
    ExecutorThread& executor,
    InstalledApplicationIterator& applications)
    : DatabaseAccessProcess(executor.GetStorage(), kRunOnCallersThread, StatusPtr()),
      executor_(executor),
      applications_(applications) {}

InitializeInstalledApplicationIterator::~InitializeInstalledApplicationIterator() = default;

bool InitializeInstalledApplicationIterator::Execute() {
  InstalledApplicationIterator::ShortcutMaps maps;
  // The applications are this machine's: only a destination takes the other machine's map, which
  // on a source would be the destination's.
  maps.push_back(executor_.GetScriptState().GetShortcutMap(
      StatusPtr(), executor_.GetFlag(ExecutorThread::kDestinationSide)));
  if (executor_.IsMultiUser()) {
    AccountProfileMapPtr profiles =
        executor_.GetAccountProfileManager().GetAccountProfileMap(StatusPtr(), false);
    // If there are no profiles or this evaluation fails, the listing goes on with the executor's
    // map alone.
    FavrikAccountProfileTreeEvaluator walk(executor_);
    if (profiles && walk.Evaluate(StatusPtr())) {
      for (AccountProfileMap::Iterator position = profiles->Begin(); position.IsValid();
           ++position) {
        const AccountProfileMapping& mapping = position.GetMapping();
        // Profiles without a map must be left out: one null map makes the iterator's Initialize
        // stop with E_POINTER, which would lose the whole listing.
        if ((mapping.GetFlags() & AccountProfileMapping::kPrepared) && mapping.GetShortcutMap())
          maps.push_back(mapping.GetShortcutMap());
      }
    }
  }
  Storage* storage = GetStorage();
  // The client is tested here because the next statement dereferences it.
  const bool through_client = executor_.GetFlag(ExecutorThread::kDestinationSide) && storage &&
                              storage->CanEnumerateFiles() && storage->CanEnumerateRegistry() &&
                              GetClient();
  // The temporary has already been created and initialised when it is assigned, so a failure shows
  // only in the iterator's last result and validity.
  applications_ = through_client ? InstalledApplicationIterator(maps, *GetClient())
                                 : InstalledApplicationIterator(maps);
  return applications_.IsValid();
}

void InitializeInstalledApplicationIterator::Run(ExecutorThread& executor,
                                                 InstalledApplicationIterator& applications) {
  InitializeInstalledApplicationIterator listing(executor, applications);
  listing.Initialize();
  listing.Execute();
  listing.Finish();
}
