// The script's DeleteKey and DeleteValue: remove a key with everything below it, or one value,
// from the machine. Their undo record holds the item's state before the change; a deleted key's
// record also holds one nested record per value and per subkey, so undo brings them all back.
#ifndef ENGINE_EXECUTOR_DELETE_COMMANDS_H_
#define ENGINE_EXECUTOR_DELETE_COMMANDS_H_

#include <string>

#include "engine/executor/executor_command.h"

class DeleteKeyCommand : public ExecutorCommand {
  DECLARE_SERIAL(DeleteKeyCommand)

 public:
  DeleteKeyCommand() = default;
  // Enabled for a value path (registry, INI or environment).
  DeleteKeyCommand(ExecutorThread* executor, std::string key_path);

  bool Execute() override;
  void Undo() override;
  void Serialize(mfc::CArchive& archive) override;

  const std::string& GetKeyPath() const { return key_path_; }

 private:
  // The values of the key on the machine, then (registry keys) its subkeys, each as a nested
  // record chained by first links; int32 1 before the first, -1 when there is none.
  void RecordNested(mfc::CArchive& archive);

  std::string key_path_;
  mfc::CArchive* undo_archive_ = nullptr;
};

class DeleteValueCommand : public ExecutorCommand {
  DECLARE_SERIAL(DeleteValueCommand)

 public:
  DeleteValueCommand() = default;
  DeleteValueCommand(ExecutorThread* executor, std::string key_path, std::string value_name);

  bool Execute() override;
  void Undo() override;
  void Serialize(mfc::CArchive& archive) override;

 private:
  std::string key_path_;
  std::string value_name_;
  mfc::CArchive* undo_archive_ = nullptr;
};

#endif  // ENGINE_EXECUTOR_DELETE_COMMANDS_H_
