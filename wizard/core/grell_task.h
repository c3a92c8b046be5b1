// A step of a migration as the wizard runs it: one operation on the wizard state, and a message
// for the user when it failed with something to tell.
#ifndef WIZARD_CORE_GRELL_TASK_H_
#define WIZARD_CORE_GRELL_TASK_H_

#include <string>

#include "wizard/core/grell_state.h"

class GrellTask {
 public:
  GrellTask() = default;
  GrellTask(const GrellTask&) = delete;
  GrellTask& operator=(const GrellTask&) = delete;
  virtual ~GrellTask() = default;

  // Empties the message, keeps the state and runs the task.
  bool Perform(const GrellStatePtr& state);
  GrellStatePtr GetState() const { return state_; }
  std::string GetMessage() const { return message_; }

 protected:
  virtual bool Run() = 0;
  void SetMessage(const std::string& message) { message_ = message; }
  // The system's text for the error the current driver's status keeps.
  std::string GetStatusErrorText() const;

 private:
  GrellStatePtr state_;
  std::string message_;
};

#endif  // WIZARD_CORE_GRELL_TASK_H_
