// A storage in memory that plays the live machine: it names a database-access client in its
// parameters, as the storage over the database-access server does, and has that storage's
// capabilities unless a test sets others.
#ifndef ENGINE_TESTING_LIVE_MACHINE_STORAGE_H_
#define ENGINE_TESTING_LIVE_MACHINE_STORAGE_H_

#include <memory>

#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/storage/database_access_client.h"
#include "engine/testing/memory_storage.h"

class LiveMachineStorage : public MemoryStorage {
 public:
  // `client` is copied; null names none.
  explicit LiveMachineStorage(const DatabaseAccessClient* client) {
    if (client)
      client_ = std::make_unique<DatabaseAccessClient>(*client);
    Capabilities capabilities;
    capabilities.enumerate_files = true;
    capabilities.enumerate_registry = true;
    capabilities.live_machine = true;
    SetCapabilities(capabilities);
  }

  bool GetParameters(StorageParameters* parameters) override {
    if (auto* database = dynamic_cast<DatabaseStorageParameters*>(parameters))
      database->SetClient(client_.get());
    return MemoryStorage::GetParameters(parameters);
  }

 private:
  std::unique_ptr<DatabaseAccessClient> client_;
};

#endif  // ENGINE_TESTING_LIVE_MACHINE_STORAGE_H_
