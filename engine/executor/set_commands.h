// The script's SetKey and SetValue: create a key, or write a value of a given type, on the
// machine. Their undo record holds the item's state before the change, or, for an item the change
// creates, the number of levels that undo deletes again.
#ifndef ENGINE_EXECUTOR_SET_COMMANDS_H_
#define ENGINE_EXECUTOR_SET_COMMANDS_H_

#include <string>

#include "engine/executor/executor_command.h"

// The base of the two: on its own it does nothing.
class SetCommand : public ExecutorCommand {
  DECLARE_SERIAL(SetCommand)

 public:
  SetCommand() = default;
  SetCommand(ExecutorThread* executor, bool enabled) : ExecutorCommand(executor, enabled) {}
};

class SetKeyCommand : public SetCommand {
  DECLARE_SERIAL(SetKeyCommand)

 public:
  SetKeyCommand() = default;
  SetKeyCommand(ExecutorThread* executor, std::string key_path);

  bool Execute() override;
  void Undo() override;
  void Serialize(mfc::CArchive& archive) override;

 private:
  std::string key_path_;
  mfc::CArchive* undo_archive_ = nullptr;
};

class SetValueCommand : public SetCommand {
  DECLARE_SERIAL(SetValueCommand)

 public:
  SetValueCommand() = default;
  // `type` is the registry value type the script gives.
  SetValueCommand(ExecutorThread* executor,
                  std::string key_path,
                  std::string value_name,
                  std::string value,
                  win::DWORD type);

  bool Execute() override;
  void Undo() override;
  // The value and its type are not recorded: undo only restores.
  void Serialize(mfc::CArchive& archive) override;

 private:
  std::string key_path_;
  std::string value_name_;
  std::string value_;
  win::DWORD type_ = 0;
  mfc::CArchive* undo_archive_ = nullptr;
};

#endif  // ENGINE_EXECUTOR_SET_COMMANDS_H_
