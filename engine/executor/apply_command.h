// The commands of the apply events on the destination: a registry key, value or subtree, an INI
// entry, section or file, an environment variable or root, a file or a folder, applied in place
// or moved, with or without mapping of the paths inside values. Each has the executor's undo
// recorder, when there is one, record the destination's state first, then hands the work to the
// executor's storer of the path's kind and reports the outcome with the engine's text for it.
#ifndef ENGINE_EXECUTOR_APPLY_COMMAND_H_
#define ENGINE_EXECUTOR_APPLY_COMMAND_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/executor/executor_command.h"

class ApplyCommand : public ExecutorCommand {
  DECLARE_SERIAL(ApplyCommand)

 public:
  explicit ApplyCommand(bool enabled = true) : ExecutorCommand(enabled) {}
  ApplyCommand(ExecutorThread* executor, bool enabled) : ExecutorCommand(executor, enabled) {}

  // Records, applies and reports; a disabled command reports its failure and a counted-only
  // command in a counting pass its success, neither recording nor applying.
  bool Execute() override;

 protected:
  // The storer's outcome for the command's item.
  virtual bool ApplyItem();
  // A file the file storer leaves out is neither recorded nor applied.
  virtual bool IsSkipped();
  // An error the recording left on the step status stops the apply.
  virtual bool StopsOnRecordingError() const { return true; }
  virtual std::string FormatMessage(bool outcome) const;

  // The archive a loaded command was read from; its undo reads the rest of the record there.
  mfc::CArchive* undo_archive_ = nullptr;
};

// Texts of a key or subkey command: (succeeded, failed) for a move and for an apply in place.
struct ApplyTexts {
  win::UINT moved;
  win::UINT move_failed;
  win::UINT applied;
  win::UINT apply_failed;
};

// A registry key with its values, an INI section or file, or an environment root.
class ApplyKeyCommand : public ApplyCommand {
  DECLARE_SERIAL(ApplyKeyCommand)

 public:
  ApplyKeyCommand() : ApplyCommand(false) {}
  ApplyKeyCommand(ExecutorThread* executor,
                  const std::string& key_path,
                  const std::string& new_key_path);

  // The undo record: the key's place on the destination, its state there, then one value
  // record per value of the source key.
  void Serialize(mfc::CArchive& archive) override;
  void Undo() override;

 protected:
  ApplyKeyCommand(ExecutorThread* executor,
                  const std::string& key_path,
                  const std::string& new_key_path,
                  bool short_path,
                  const std::string& delimiters);

  bool ApplyItem() override;
  std::string FormatMessage(bool outcome) const override;

  std::string key_path_;
  std::string new_key_path_;
  bool mapped_ = false;
  bool short_path_ = false;
  std::string delimiters_;
};

class ApplyMappedKeyCommand : public ApplyKeyCommand {
  DECLARE_SERIAL(ApplyMappedKeyCommand)

 public:
  ApplyMappedKeyCommand() = default;
  ApplyMappedKeyCommand(ExecutorThread* executor,
                        const std::string& key_path,
                        const std::string& new_key_path,
                        bool short_path,
                        const std::string& delimiters)
      : ApplyKeyCommand(executor, key_path, new_key_path, short_path, delimiters) {}
};

// One registry value, INI key or environment variable (an environment root when the name is
// empty).
class ApplyValueCommand : public ApplyCommand {
  DECLARE_SERIAL(ApplyValueCommand)

 public:
  ApplyValueCommand() : ApplyCommand(false) {}
  ApplyValueCommand(ExecutorThread* executor,
                    const std::string& key_path,
                    const std::string& value_name,
                    const std::string& new_key_path,
                    const std::optional<std::string>& new_value_name);

  // The undo record: the value's place on the destination and its state there.
  void Serialize(mfc::CArchive& archive) override;
  void Undo() override;

 protected:
  ApplyValueCommand(ExecutorThread* executor,
                    const std::string& key_path,
                    const std::string& value_name,
                    const std::string& new_key_path,
                    const std::optional<std::string>& new_value_name,
                    const std::string& delimiters,
                    bool short_path);

  bool ApplyItem() override;
  std::string FormatMessage(bool outcome) const override;

  std::string key_path_;
  std::string value_name_;
  std::string new_key_path_;
  std::optional<std::string> new_value_name_;
  bool mapped_ = false;
  std::string delimiters_;
  bool short_path_ = false;
};

class ApplyMappedValueCommand : public ApplyValueCommand {
  DECLARE_SERIAL(ApplyMappedValueCommand)

 public:
  ApplyMappedValueCommand() { mapped_ = true; }
  ApplyMappedValueCommand(ExecutorThread* executor,
                          const std::string& key_path,
                          const std::string& value_name,
                          const std::string& new_key_path,
                          const std::optional<std::string>& new_value_name,
                          const std::string& delimiters,
                          bool short_path)
      : ApplyValueCommand(executor,
                          key_path,
                          value_name,
                          new_key_path,
                          new_value_name,
                          delimiters,
                          short_path) {}
};

// A registry key with its whole subtree, or an INI section or file; environment paths fail.
class ApplySubkeysCommand : public ApplyCommand {
  DECLARE_SERIAL(ApplySubkeysCommand)

 public:
  ApplySubkeysCommand() : ApplyCommand(false) {}
  ApplySubkeysCommand(ExecutorThread* executor,
                      const std::string& key_path,
                      const std::string& new_key_path);

  // The undo record: one subkeys record per source subkey, then the key's own record.
  void Serialize(mfc::CArchive& archive) override;
  void Undo() override;

 protected:
  ApplySubkeysCommand(ExecutorThread* executor,
                      const std::string& key_path,
                      const std::string& new_key_path,
                      bool short_path,
                      const std::string& delimiters);

  bool ApplyItem() override;
  bool StopsOnRecordingError() const override { return false; }
  std::string FormatMessage(bool outcome) const override;

  std::string key_path_;
  std::string new_key_path_;
  bool mapped_ = false;
  bool short_path_ = false;
  std::string delimiters_;
};

class ApplyMappedSubkeysCommand : public ApplySubkeysCommand {
  DECLARE_SERIAL(ApplyMappedSubkeysCommand)

 public:
  ApplyMappedSubkeysCommand() = default;
  ApplyMappedSubkeysCommand(ExecutorThread* executor,
                            const std::string& key_path,
                            const std::string& new_key_path,
                            bool short_path,
                            const std::string& delimiters)
      : ApplySubkeysCommand(executor, key_path, new_key_path, short_path, delimiters) {}
};

// A file, or a folder and a wild-card pattern, applied by the file storer under the event's
// flags (its overwrite level); the folder command takes a folder with everything below it.
class ApplyFileCommand : public ApplyCommand {
  DECLARE_SERIAL(ApplyFileCommand)

 public:
  ApplyFileCommand() : ApplyCommand(false) {}
  ApplyFileCommand(ExecutorThread* executor,
                   const std::string& file_path,
                   const std::string& new_file_path,
                   std::int32_t flags);

  // The undo record: the file's place on the destination and its state there, or, for a
  // wild-card pattern, one file record per matching source file.
  void Serialize(mfc::CArchive& archive) override;
  void Undo() override;

 protected:
  bool ApplyItem() override;
  bool IsSkipped() override;
  std::string FormatMessage(bool outcome) const override;

  std::string file_path_;
  std::string new_file_path_;
  std::int32_t flags_ = 0;
};

class ApplyDirectoryCommand : public ApplyCommand {
  DECLARE_SERIAL(ApplyDirectoryCommand)

 public:
  ApplyDirectoryCommand() : ApplyCommand(false) {}
  ApplyDirectoryCommand(ExecutorThread* executor,
                        const std::string& folder_path,
                        const std::string& new_folder_path,
                        std::int32_t flags);

  // The undo record: the folder entry's state on the destination, then one record per source
  // sub-folder and per source file.
  void Serialize(mfc::CArchive& archive) override;
  void Undo() override;

 protected:
  bool ApplyItem() override;
  std::string FormatMessage(bool outcome) const override;

  std::string folder_path_;
  std::string new_folder_path_;
  std::int32_t flags_ = 0;
};

#endif  // ENGINE_EXECUTOR_APPLY_COMMAND_H_
