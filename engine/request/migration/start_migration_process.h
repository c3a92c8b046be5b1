// The runs of a migration once its executor is set up: storing the selected settings, accounts and
// files into the executor's KYV file on the source, and applying what the executor's storage holds
// to this machine on the destination. Both report through the status in four quarters, each step
// on a child status, and write a summary of the run to the debug log at the end.
#ifndef ENGINE_REQUEST_MIGRATION_START_MIGRATION_PROCESS_H_
#define ENGINE_REQUEST_MIGRATION_START_MIGRATION_PROCESS_H_

#include <cstdint>
#include <ctime>

#include "engine/request/worker_process.h"

class AccountProfileTreeEvaluator;

class StartMigrationProcess : public WorkerProcess {
 public:
  StartMigrationProcess(ExecutorThread& executor, const StatusPtr& status);

 protected:
  // Marks the catalog entries that the executor's file-tree filters and the selected document
  // types select; true unless the status was cancelled.
  bool SearchFiles(const StatusPtr& status);
  // The start, end and length of the run, the files and registry values counted and the
  // compression used, to the debug log.
  void LogRunSummary(std::time_t start_time);

  // Keeps the profiles a profile pass could not switch into: the run goes on with the others
  // but fails at its end.
  void NoteFailedProfiles(const AccountProfileTreeEvaluator& pass);

  // Ends the run: the error to report goes to a status without one, the migrating flag is
  // cleared, the summary written and the status finished. Succeeded unless the status is
  // cancelled or a selected profile could not be migrated.
  bool EndRun(std::time_t start_time, std::int32_t error);

 private:
  int failed_profiles_ = 0;
  std::int32_t profile_error_ = 0;
};

class StartStoringProcess : public StartMigrationProcess {
 public:
  using StartMigrationProcess::StartMigrationProcess;

  // Stores into the KYV file and completes it (object boxes, catalogs). A step that fails does
  // not stop the completion, but the run then ends cancelled with the step's error.
  bool Execute() override;

 private:
  // The steps between the creation and the completion of the file; false when one failed or the
  // status was cancelled.
  bool Store(const StatusPtr& status);
  bool WriteBoxes(const StatusPtr& status);
  // A creation that failed or was cancelled leaves no partly written KYV file behind.
  void RemoveUnfinishedFile();
};

class StartApplyingProcess : public StartMigrationProcess {
 public:
  using StartMigrationProcess::StartMigrationProcess;

  // Applies the storage's settings, accounts and files to this machine with the shell stopped;
  // the undo record is closed at the end. A step that fails cancels the run.
  bool Execute() override;

 private:
  bool Apply(const StatusPtr& status);
  bool MapNetworkDrives(const StatusPtr& status);
};

#endif  // ENGINE_REQUEST_MIGRATION_START_MIGRATION_PROCESS_H_
