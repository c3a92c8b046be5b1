/*
 * Decides from the executor's flags whether a request may run. The policies differ in which states
 * they accept and in which reason they test first, which settles the code the client sees when two
 * reasons apply. Refusals go through Decide, which answers the request at once, so a caller must
 * not respond again after false.
 */
#include "engine/dispatch/check_policies.h"

#include <cstdint>

#include "engine/dispatch/process_package.h"
#include "engine/executor/executor_thread.h"
#include "platform/win/error.h"

namespace {

constexpr std::uint16_t kBusy = win::ERROR_BUSY;
constexpr std::uint16_t kInvalidState = win::ERROR_INVALID_STATE;

// A missing executor counts as not migrating, so policies that need one must test for it
// themselves.
bool IsMigrating(const ExecutorThread* executor) {
  return executor && executor->GetFlag(ExecutorThread::kMigrating);
}

bool IsMigratableClient(const ExecutorThread* executor) {
  return executor && executor->IsMigratable() &&
         executor->GetFlag(ExecutorThread::kDestinationSide);
}

// Passes when `passes`; otherwise fails the request with `code`.
bool Decide(ProcessPackage& package, bool passes, std::uint16_t code) {
  if (!passes)
    package.Fail(code);
  return passes;
}

}  // namespace

bool DefaultNoCheckPolicy::Check(ProcessPackage&) {
  return true;
}

bool NoMigratingPolicy::Check(ProcessPackage& package) {
  return Decide(package, !IsMigrating(package.GetExecutor()), kBusy);
}

bool MigratableClientPolicy::Check(ProcessPackage& package) {
  const ExecutorThread* executor = package.GetExecutor();
  // The kind is tested before the migration: a migrating executor that is not on the destination
  // side is refused with 5023, not 170.
  if (!IsMigratableClient(executor))
    return Decide(package, false, kInvalidState);
  return Decide(package, !IsMigrating(executor), kBusy);
}

bool MigratableNotServerPolicy::Check(ProcessPackage& package) {
  const ExecutorThread* executor = package.GetExecutor();
  if (!executor || !executor->IsMigratable())
    return Decide(package, false, kInvalidState);
  return Decide(package, !IsMigrating(executor), kBusy);
}

bool MustBeMultiUserClientPolicy::Check(ProcessPackage& package) {
  const ExecutorThread* executor = package.GetExecutor();
  // Here the migration is tested first, so the same executor gets 170.
  if (IsMigrating(executor))
    return Decide(package, false, kBusy);
  return Decide(package, IsMigratableClient(executor) && executor->IsMultiUser(), kInvalidState);
}

bool ValidAndNotMigratingPolicy::Check(ProcessPackage& package) {
  const ExecutorThread* executor = package.GetExecutor();
  return Decide(package, executor && !IsMigrating(executor), kInvalidState);
}
