// The preparation of each kind of migration: a new driver of the right kind attached to the
// application, the properties that say what the migration is and which page ends it, and the
// tasks that carry it out queued on the runner, replacing whatever was queued before.
#ifndef WIZARD_CORE_GRELL_MIGRATION_SETUP_H_
#define WIZARD_CORE_GRELL_MIGRATION_SETUP_H_

#include <string>

class GrellTaskRunner;
class ValuePropertyManager;

class GrellMigrationSetup {
 public:
  GrellMigrationSetup(ValuePropertyManager& bag, GrellTaskRunner& runner)
      : bag_(bag), runner_(runner) {}
  GrellMigrationSetup(const GrellMigrationSetup&) = delete;
  GrellMigrationSetup& operator=(const GrellMigrationSetup&) = delete;

  // Applying a KYV file on this machine.
  void SetUpApply(const std::string& kyv_file);
  // This machine receives a Real-Time migration.
  void SetUpRealTimeDestination();
  // This machine waits as the source of a Real-Time migration, without a password until one is
  // set.
  void SetUpRealTimeSource();
  // Creating a self-extracting KYV file.
  void SetUpDeferred();
  // Rolling a migration back; an undo file named before stays.
  void SetUpUndo(const std::string& undo_file);

 private:
  void ClearTasks();

  ValuePropertyManager& bag_;
  GrellTaskRunner& runner_;
};

#endif  // WIZARD_CORE_GRELL_MIGRATION_SETUP_H_
