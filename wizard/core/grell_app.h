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
namespace mfc {
class CPropertySheet;
}

class CGrellApp {
 public:
  // Becomes the process's application object until destroyed. The program's start-up finds its
  // own folder; tests give one.
  explicit CGrellApp(const std::string& program_folder = std::string());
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

  // The program's start-up, up to the end of the modal sheet; always false, so that the
  // shut-down follows. Defined with the program (wizard/app).
  bool InitInstance(const std::string& command_line);
  // The shut-down in its fixed order, then the restart a migration asked for.
  int ExitInstance();
  const std::string& GetCommandLineText() const { return command_line_; }

  bool restart_requested = false;

 private:
  void CancelDriver();
  void FindProgramFolder();
  void RegisterComponents();
  bool IsOnlyInstance();
  void ActivateRunningInstance();
  bool CheckRequiredComponents();
  void RestartWindowsIfRequested();

  std::unique_ptr<GrellUICommandManager> commands_;
  std::unique_ptr<ValuePropertyManager> bag_;
  KYVEngineDriverPtr driver_;
  std::string program_folder_;
  GrellStatePtr state_;
  GrellTaskRunner task_runner_;
  std::unique_ptr<mfc::CPropertySheet> sheet_;
  win::HANDLE instance_mutex_ = nullptr;
  std::string command_line_;
};

#endif  // WIZARD_CORE_GRELL_APP_H_
