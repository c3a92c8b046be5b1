// The wizard's named UI commands in registration order. The first command registered under a
// name is the one executed; executing a page's command makes that page the active page when the
// page is ready.
#ifndef WIZARD_CORE_GRELL_UI_COMMAND_MANAGER_H_
#define WIZARD_CORE_GRELL_UI_COMMAND_MANAGER_H_

#include <string>
#include <vector>

#include "shared/memory/reference_counter.h"
#include "wizard/core/grell_ui_command.h"

class GrellUICommandManager {
 public:
  using CommandPtr = ReferenceCounterPtr<GrellUICommand>;

  GrellUICommandManager();
  GrellUICommandManager(const GrellUICommandManager&) = delete;
  GrellUICommandManager& operator=(const GrellUICommandManager&) = delete;
  virtual ~GrellUICommandManager();

  // The same name may be registered again; the first registration wins every lookup.
  void Register(CommandPtr command);
  // False when no command has the name, the command is no longer registered (it is dropped
  // then), cannot or did not run, or its page could not be made active.
  bool Execute(const std::string& name);
  // Removes the commands whose names match the pattern ("*" any text, "?" one character) and
  // clears their registered flag; a pattern without wild cards removes only the first match.
  bool Unregister(const std::string& pattern);

 private:
  bool ActivateTarget(mfc::CWnd* target);

  std::vector<CommandPtr> commands_;
};

#endif  // WIZARD_CORE_GRELL_UI_COMMAND_MANAGER_H_
