// A named command of the wizard: pages, the sheet and the application ask each other for things
// by name (show the progress page, listen to the new engine) instead of holding pointers. Shared
// by counted references; only the UI thread uses commands, so their lock does nothing.
#ifndef WIZARD_CORE_GRELL_UI_COMMAND_H_
#define WIZARD_CORE_GRELL_UI_COMMAND_H_

#include <string>

#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"

namespace mfc {
class CWnd;
}

class GrellUICommand : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // `target` is the page a page's command activates; null for other commands.
  GrellUICommand(std::string name, mfc::CWnd* target);
  GrellUICommand(const GrellUICommand&) = delete;
  GrellUICommand& operator=(const GrellUICommand&) = delete;

  virtual bool CanExecute();
  // Does the command's work and answers whether it did. A page's command sets the activate flag
  // when its page shall become the active page.
  virtual bool Execute() = 0;

  // Compared exactly, case included.
  const std::string& GetName() const { return name_; }
  mfc::CWnd* GetTarget() const { return target_; }
  bool GetActivate() const { return activate_; }
  void SetActivate(bool activate) { activate_ = activate; }
  // Cleared when the command is unregistered: such a command is never run.
  bool IsRegistered() const { return registered_; }
  void SetRegistered(bool registered) { registered_ = registered; }

 protected:
  ~GrellUICommand() override;

 private:
  std::string name_;
  mfc::CWnd* target_;
  bool activate_ = false;
  bool registered_ = true;
};

#endif  // WIZARD_CORE_GRELL_UI_COMMAND_H_
