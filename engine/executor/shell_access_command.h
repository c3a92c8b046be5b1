// The script's Execute: starts a program, or calls a function of a script extension library
// ("library::function"), found in the install folder's "ScriptExtensions" first. An extension
// learns first which registry key stands for the migration's current user; it hands its results
// back as values below that key, which the script reads with RetrieveValue.
#ifndef ENGINE_EXECUTOR_SHELL_ACCESS_COMMAND_H_
#define ENGINE_EXECUTOR_SHELL_ACCESS_COMMAND_H_

#include <string>

#include "engine/executor/executor_command.h"

class ShellAccessCommand : public ExecutorCommand {
 public:
  static constexpr char kExtensionsFolder[] = "ScriptExtensions";

  // `wait`: a started program is waited for.
  ShellAccessCommand(ExecutorThread* executor,
                     std::string command,
                     std::string parameters,
                     bool wait);

  // Whether the program started, or the extension function was found and called. An empty
  // command answers false without a log line; a counting pass runs nothing.
  bool Execute() override;
  void Undo() override {}

 private:
  bool StartProgram();
  bool CallExtension(const std::string& library, const std::string& function);
  // One attempt on one library file: SetCurrentUserKey, then the function.
  bool CallExtensionAt(const std::string& library,
                       const std::string& function,
                       const std::string& user_key);
  // The key that stands for the current user of the migration.
  std::string GetUserKey() const;

  std::string command_;
  std::string parameters_;
  bool wait_;
};

#endif  // ENGINE_EXECUTOR_SHELL_ACCESS_COMMAND_H_
