/*
 * Decides whether a guided migration can run on an executor and readies the status before the base
 * class initializes. Initialize puts the CanRun test first, so a refused process leaves the status
 * as it was.
 */
#include "engine/settings/favrik_migration_process.h"

#include "engine/executor/executor_thread.h"
#include "engine/storage/storage.h"

namespace {

constexpr int kWorkerMode = 4;

}  // namespace

FavrikMigrationProcess::FavrikMigrationProcess(ExecutorThread& executor, const StatusPtr& status)
    : DatabaseAccessProcess(executor.GetStorage(), kWorkerMode, status), executor_(executor) {}

FavrikMigrationProcess::~FavrikMigrationProcess() = default;

bool FavrikMigrationProcess::CanRun(ExecutorThread& executor) {
  if (executor.IsConnected())
    return true;
  Storage* storage = executor.GetStorage();
  if (!storage)
    return false;
  const bool enumerates = storage->CanEnumerateRegistry() && storage->CanEnumerateFiles();
  const bool readable = storage->IsOpenForReading();
  // Past this test both values agree. Two true ones are enough; with two false ones a storage that
  // is not a live machine passes, while a live machine needs both capabilities.
  if (enumerates != readable)
    return false;
  if (enumerates)
    return true;
  return !storage->IsLiveMachine() || (storage->HasCapability1() && storage->HasCapability3());
}

bool FavrikMigrationProcess::Initialize() {
  if (!CanRun(executor_))
    return false;
  const StatusPtr status = GetStatus();
  if (status && !status->IsHooked())
    status->Hook(nullptr);
  return DatabaseAccessProcess::Initialize();
}
