/*
 * Checks what the base steps of DatabaseAccessProcess do with the client a storage names:
 * Initialize takes it up if it has an interface, and Finish drops it. RegisterStandIn makes the
 * difference between the tests, since a client made without it has no interface. Each process is
 * built over a storage, initialized, inspected and finished.
 */
#include "engine/kyvfile/database_access_process.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/storage/database_access_client.h"
#include "engine/storage/tests/database_access_fixture.h"
#include "engine/testing/live_machine_storage.h"

namespace {

// Does nothing of its own, so that the base steps alone are seen.
class PlainDatabaseAccessProcess : public DatabaseAccessProcess {
 public:
  using DatabaseAccessProcess::DatabaseAccessProcess;
  bool Execute() override { return ExecStatusProcess::Execute(); }
};

class DatabaseAccessProcessTest : public engine_testing::DatabaseAccessMachineTest {};

TEST_F(DatabaseAccessProcessTest, InitializeKeepsTheClientTheStorageNamesUntilFinish) {
  ASSERT_TRUE(RegisterStandIn());
  const DatabaseAccessClient served;
  ASSERT_TRUE(served.HasInterface());
  LiveMachineStorage with_client(&served);
  LiveMachineStorage without_client(nullptr);
  MemoryStorage file_storage;

  // The two results are independent: mode 0 makes Initialize fail, yet the client is still held
  // until Finish.
  struct Case {
    const char* what;
    Storage* storage;
    int mode;
    bool initialized;
    bool client;
  } cases[] = {
      {"a storage naming a client", &with_client, 4, true, true},
      {"a storage naming none", &without_client, 3, true, false},
      {"a storage without database parameters", &file_storage, 3, true, false},
      {"no storage", nullptr, 3, true, false},
      {"a process that cannot run", &with_client, 0, false, true},
  };
  for (const auto& c : cases) {
    PlainDatabaseAccessProcess process(c.storage, c.mode, nullptr);
    EXPECT_EQ(process.Initialize(), c.initialized) << c.what;
    EXPECT_EQ(process.IsInitialized(), c.initialized) << c.what;
    // An ASSERT, because the check below goes through the pointer when a client is expected.
    ASSERT_EQ(process.GetClient() != nullptr, c.client) << c.what;
    if (c.client) {
      EXPECT_TRUE(process.GetClient()->HasInterface()) << c.what;
    }
    process.Finish();
    EXPECT_FALSE(process.IsInitialized()) << c.what;
    EXPECT_EQ(process.GetClient(), nullptr) << c.what;
  }
}

TEST_F(DatabaseAccessProcessTest, AClientWithoutAServerIsNotKept) {
  const DatabaseAccessClient unregistered;
  ASSERT_FALSE(unregistered.HasInterface());
  LiveMachineStorage storage(&unregistered);
  PlainDatabaseAccessProcess process(&storage, 3, nullptr);
  // A client without an interface is no error: Initialize succeeds as if the storage named none.
  EXPECT_TRUE(process.Initialize());
  EXPECT_EQ(process.GetClient(), nullptr);
  process.Finish();
}

}  // namespace
