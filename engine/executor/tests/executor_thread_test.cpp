/*
 * Checks the state an executor carries: its number, its storage with the catalogs that come with
 * it, the side flags that decide whether it can migrate, and what a new peer machine clears. The
 * last test covers the manager that tells running code which executor is current, for the whole
 * process or for one thread. Executors here live on the stack, so one that is registered with the
 * manager is cleared before it goes out of scope.
 */
#include "engine/executor/executor_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/accounts/account_profile_manager.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/file_tree_filter.h"
#include "engine/files/file_tree_manager.h"
#include "engine/network/machine.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/value_catalog.h"
#include "engine/testing/memory_storage.h"

namespace {

TEST(ExecutorThreadTest, NumbersStartAfterOneThousandAndSkipZero) {
  ExecutorThread::SetNumberCounter(1000);
  EXPECT_EQ(ExecutorThread::NextNumber(), 1001);
  EXPECT_EQ(ExecutorThread::NextNumber(), 1002);
  // Counting on from -1 would give 0, which is skipped: the next number is 1000, and normal
  // counting goes on with 1001.
  ExecutorThread::SetNumberCounter(-1);
  EXPECT_EQ(ExecutorThread::NextNumber(), 1000);
  EXPECT_EQ(ExecutorThread::NextNumber(), 1001);
}

TEST(ExecutorThreadTest, StorageBringsItsCatalogsAndSameStorageKeepsThem) {
  ExecutorThread executor(1001);
  EXPECT_TRUE(executor.GetFlag(ExecutorThread::kNetworkDrive));
  EXPECT_FALSE(executor.GetFlag(ExecutorThread::kDestinationSide));
  auto storage = std::make_unique<MemoryStorage>();
  ASSERT_TRUE(storage->Create());
  // Ownership moves to the executor below, so this plain pointer is kept for the comparisons.
  MemoryStorage* raw = storage.get();
  executor.SetStorage(std::move(storage));
  EXPECT_EQ(executor.GetStorage(), raw);
  ASSERT_TRUE(executor.GetFileCatalog());
  EXPECT_EQ(executor.GetFileCatalog().get(), raw->GetFileCatalog().get());
  EXPECT_EQ(executor.GetValueCatalog().get(), raw->GetValueCatalog().get());

  executor.SetExclusionListsRead(true);
  // The executor already owns this object, so SetStorage must recognise the pointer and neither
  // destroy the storage nor reset anything. The exclusion lists' flag, set just before, would be
  // false if this counted as a change.
  executor.SetStorage(std::unique_ptr<Storage>(raw));
  EXPECT_EQ(executor.GetStorage(), raw);
  EXPECT_TRUE(executor.AreExclusionListsRead());

  // Removing the storage takes its catalogs along and forgets that the exclusion lists were read,
  // since they belonged to that storage.
  executor.SetStorage(nullptr);
  EXPECT_FALSE(executor.GetFileCatalog());
  EXPECT_FALSE(executor.AreExclusionListsRead());
}

TEST(ExecutorThreadTest, MigratableNeedsLocalStorageOnOneSide) {
  // Both sides without local storage are not enough, and neither is local storage without a side.
  // Local storage with either side is.
  struct Case {
    bool local, destination, source, migratable;
  } cases[] = {
      {false, true, true, false},
      {true, false, false, false},
      {true, true, false, true},
      {true, false, true, true},
  };
  for (const Case& c : cases) {
    ExecutorThread executor(1);
    executor.SetFlag(ExecutorThread::kLocalStorage, c.local);
    executor.SetFlag(ExecutorThread::kDestinationSide, c.destination);
    executor.SetFlag(ExecutorThread::kSourceSide, c.source);
    EXPECT_EQ(executor.IsMigratable(), c.migratable);
  }
}

// A new peer leaves nothing of the previous one: a destination's trees are detected again, the
// file filters and account profiles start empty; a source keeps its trees.
TEST(ExecutorThreadTest, ANewPeerClearsTheDestinationsTreesAndRenewsTheManagers) {
  for (const bool destination : {true, false}) {
    SCOPED_TRACE(destination ? "destination" : "source");
    ExecutorThread executor(1);
    executor.SetFlag(ExecutorThread::kDestinationSide, destination);
    executor.SetFlag(ExecutorThread::kSourceSide, !destination);
    SettingsTreeManager& trees = executor.GetSettingsTreeManager();
    // Each kind of tree gets an entry, so that an emptied tree can be told from a kept one.
    for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind)
      trees.GetCurrentTree(kind)->InsertAtPath(SettingsObject("Detected"), "Apps");
    FileTreeFilterPtr filter(new FileTreeFilter);
    filter->SetMatch("*.doc");
    executor.GetFileTreeManager().GetFilterList().AddUnique(filter);
    // These two addresses are only compared later. SetMachine replaces both managers, so they must
    // not be read through afterwards, unlike trees, which stays valid.
    const FileTreeManager* old_files = &executor.GetFileTreeManager();
    const AccountProfileManager* old_profiles = &executor.GetAccountProfileManager();

    OperatingSystemInfo peer_system;
    win::OSVERSIONINFOA version = peer_system.GetVersionInfo();
    // An arbitrary build number, so that finding it on the executor shows the system information
    // came from the peer.
    version.dwBuildNumber = 1234;
    peer_system.SetVersionInfo(version);
    MachinePtr peer(new Machine("SOURCE-PC", "6", peer_system, 0));
    executor.SetMachine(peer);

    EXPECT_EQ(executor.GetMachine(), peer);
    EXPECT_EQ(executor.GetOperatingSystemInfo().GetBuildNumber(), 1234u);
    for (std::int32_t kind = 0; kind < SettingsTreeManager::kKindCount; ++kind) {
      SettingsTree& tree = *trees.GetCurrentTree(kind);
      // For the destination both checks flip together: the tree is empty and counts as not built,
      // which is what lets it be detected again.
      EXPECT_EQ(tree.IsBuilt(), !destination) << kind;
      EXPECT_EQ(tree.GetRoot().children.empty(), destination) << kind;
    }
    EXPECT_NE(&executor.GetFileTreeManager(), old_files);
    EXPECT_EQ(executor.GetFileTreeManager().GetFilterList().GetCount(), 0u);
    // The replacement manager has to point back to the same executor, as the old one did.
    EXPECT_EQ(executor.GetFileTreeManager().GetExecutor(), &executor);
    EXPECT_NE(&executor.GetAccountProfileManager(), old_profiles);

    executor.ResetPeerState();
    EXPECT_FALSE(executor.GetMachine());
  }
}

// The undo processes' executor is current on their own thread only.
TEST(ExecutorThreadManagerTest, ScopedExecutorOverridesTheCurrentOneOnItsThreadOnly) {
  ExecutorThreadManager& manager = ExecutorThreadManager::GetInstance();
  ExecutorThread process_executor(1);
  ExecutorThread undo_executor(2);
  manager.SetExecutorThread(&process_executor);
  {
    CurrentExecutorScope scope(&undo_executor);
    EXPECT_EQ(manager.GetExecutorThread(), &undo_executor);
    ExecutorThread* seen_elsewhere = nullptr;
    // This thread has no scope of its own, so it falls back to the process's executor. Joining
    // before the check makes seen_elsewhere readable without a race.
    std::thread other([&] { seen_elsewhere = manager.GetExecutorThread(); });
    other.join();
    EXPECT_EQ(seen_elsewhere, &process_executor);
  }
  // Leaving the block ends the override, and this thread sees the process's executor again.
  EXPECT_EQ(manager.GetExecutorThread(), &process_executor);
  manager.ClearExecutorThread();
  EXPECT_FALSE(manager.HasExecutorThread());
}

}  // namespace
