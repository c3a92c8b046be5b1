// The driver half of the wizard's application object: the shared property bag, the UI commands,
// the wizard state and the task runner, and the one current engine driver of the program, which
// only AttachEngineDriver replaces so that the options accessor, the state and the sheet follow
// the same driver.
#ifndef WIZARD_CORE_GRELL_APP_H_
#define WIZARD_CORE_GRELL_APP_H_

#include <memory>
#include <string>

#include "wizard/core/grell_state.h"
#include "wizard/core/grell_task_runner.h"

class GrellUICommandManager;
class ValuePropertyManager;

class CGrellApp {
 public:
  // Becomes the process's application object until destroyed.
  explicit CGrellApp(const std::string& program_folder);
  CGrellApp(const CGrellApp&) = delete;
  CGrellApp& operator=(const CGrellApp&) = delete;
  // Cancels what the attached driver still does, then releases it.
  virtual ~CGrellApp();

  // The application object; null when there is none.
  static CGrellApp* GetApp();

  // The driver becomes current and is told the program folder; null attaches a new default
  // driver instead. The options accessor and the state follow, and the sheet's connection
  // listener is re-attached through the "NotifyDisconnect" command.
  void AttachEngineDriver(const KYVEngineDriverPtr& driver);
  KYVEngineDriverPtr GetEngineDriver() const { return driver_; }
  GrellStatePtr GetState() const { return state_; }
  GrellTaskRunner& GetTaskRunner() { return task_runner_; }
  ValuePropertyManager& GetPropertyBag() { return *bag_; }
  GrellUICommandManager& GetUICommandManager() { return *commands_; }
  const std::string& GetProgramFolder() const { return program_folder_; }
  // Cancels and drops the driver, attaches a default one, sets up the configuration kept by an
  // earlier mode switch again and forgets the connection password.
  void ResetMigration();

  bool restart_requested = false;

 private:
  void CancelDriver();

  std::unique_ptr<GrellUICommandManager> commands_;
  std::unique_ptr<ValuePropertyManager> bag_;
  KYVEngineDriverPtr driver_;
  std::string program_folder_;
  GrellStatePtr state_;
  GrellTaskRunner task_runner_;
};

#endif  // WIZARD_CORE_GRELL_APP_H_
