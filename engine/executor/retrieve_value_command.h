// The RetrieveValue event: the text of a registry value, INI key or environment variable, read
// from the machine or, when asked, from the captured data, handed back to the script.
#ifndef ENGINE_EXECUTOR_RETRIEVE_VALUE_COMMAND_H_
#define ENGINE_EXECUTOR_RETRIEVE_VALUE_COMMAND_H_

#include <string>

#include "engine/executor/executor_command.h"

class RetrieveValueCommand : public ExecutorReturnStringCommand {
 public:
  // Disabled for a path of no value kind, and for the captured data on the source side, where it
  // is still being made.
  RetrieveValueCommand(ExecutorThread* executor,
                       const std::string& key_path,
                       const std::string& value_name,
                       bool from_catalog);

  // True with the storer's text (a missing registry value is an empty text); false without an
  // answer, also for an INI or environment request without a name.
  bool Execute() override;
  void Undo() override {}

 private:
  std::string key_path_;
  std::string value_name_;
  bool from_catalog_;
};

#endif  // ENGINE_EXECUTOR_RETRIEVE_VALUE_COMMAND_H_
