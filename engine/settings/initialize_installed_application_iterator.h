// Lists the applications installed on the machine for a guided migration: hands the outside
// application database the executor's shortcut map (in a multi-user migration also those of the
// prepared account profiles) and, on a destination that reads the live machine, its
// database-access object. Runs on the caller's thread; true when the iterator stands on an
// application.
#ifndef ENGINE_SETTINGS_INITIALIZE_INSTALLED_APPLICATION_ITERATOR_H_
#define ENGINE_SETTINGS_INITIALIZE_INSTALLED_APPLICATION_ITERATOR_H_

#include "engine/kyvfile/database_access_process.h"

class ExecutorThread;
class InstalledApplicationIterator;

class InitializeInstalledApplicationIterator : public DatabaseAccessProcess {
 public:
  // `applications` receives the iterator; it must outlive the process.
  InitializeInstalledApplicationIterator(ExecutorThread& executor,
                                         InstalledApplicationIterator& applications);
  ~InitializeInstalledApplicationIterator() override;

  bool Execute() override;

  // Fills `applications`: Initialize, Execute and Finish in turn, whatever Initialize answers.
  static void Run(ExecutorThread& executor, InstalledApplicationIterator& applications);

 private:
  ExecutorThread& executor_;
  InstalledApplicationIterator& applications_;
};

#endif  // ENGINE_SETTINGS_INITIALIZE_INSTALLED_APPLICATION_ITERATOR_H_
