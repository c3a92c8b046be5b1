// FavrikMigrationProcess: the base of the guided-migration steps (the detection of the
// guided-migration tree and the making of its scripts). It runs on a worker thread over the
// executor's current storage and hands the outside server a status backed by a COM object.
// FavrikAccountProfileTreeEvaluator: the profile walk of the application listing, whose own step
// does nothing: walking prepares the selected profiles' shortcut maps.
#ifndef ENGINE_SETTINGS_FAVRIK_MIGRATION_PROCESS_H_
#define ENGINE_SETTINGS_FAVRIK_MIGRATION_PROCESS_H_

#include <cstdint>

#include "engine/accounts/account_profile_tree_evaluator.h"
#include "engine/kyvfile/database_access_process.h"

class ExecutorThread;

class FavrikMigrationProcess : public DatabaseAccessProcess {
 public:
  FavrikMigrationProcess(ExecutorThread& executor, const StatusPtr& status);
  ~FavrikMigrationProcess() override;

  // Whether the executor can run a guided migration: always when connected; otherwise when its
  // storage can both enumerate and be read, or neither, and then only a live machine with
  // capabilities 1 and 3.
  static bool CanRun(ExecutorThread& executor);

  // False when the executor cannot run it; the status gets a COM object when it has none.
  bool Initialize() override;

 protected:
  ExecutorThread& GetExecutor() const { return executor_; }

 private:
  ExecutorThread& executor_;
};

class FavrikAccountProfileTreeEvaluator : public AccountProfileTreeEvaluator {
 public:
  using AccountProfileTreeEvaluator::AccountProfileTreeEvaluator;

  std::int32_t CountOwnSteps() override { return 0; }
  bool EvaluateProfile(const StatusPtr&, const AccountProfileMap::Iterator&) override {
    return true;
  }
};

#endif  // ENGINE_SETTINGS_FAVRIK_MIGRATION_PROCESS_H_
