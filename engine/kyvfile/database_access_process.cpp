/*
 * Ties the lifetime of a copied database-access client to the span between Initialize and Finish.
 */
#include "engine/kyvfile/database_access_process.h"

#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/storage/database_access_client.h"
#include "engine/storage/storage.h"

DatabaseAccessProcess::DatabaseAccessProcess(Storage* storage, int mode, const StatusPtr& status)
    : ExecStatusProcess(mode, status), storage_(storage) {}

DatabaseAccessProcess::~DatabaseAccessProcess() = default;

bool DatabaseAccessProcess::Initialize() {
  DatabaseStorageParameters parameters;
  // Each test guards the next, and a failed one is no error: the result comes from the base class
  // alone, so callers must check GetClient for null even after success.
  if (storage_ && storage_->GetParameters(&parameters) && parameters.GetClient() &&
      parameters.GetClient()->HasInterface())
    client_ = std::make_unique<DatabaseAccessClient>(*parameters.GetClient());
  initialized_ = ExecStatusProcess::Initialize();
  return initialized_;
}

void DatabaseAccessProcess::Finish() {
  initialized_ = false;
  // Dropped before the base class finishes, so GetClient is already null during that step.
  client_.reset();
  ExecStatusProcess::Finish();
}
