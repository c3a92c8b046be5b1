// The commands of the store events: each looks at the path it was given and hands it to the
// executor's storer of its kind (a registry key or value, or a file or folder), then reports the
// outcome with the engine's text for it. Store commands live for one event and undo nothing; a
// counting pass only counts them.
#ifndef ENGINE_EXECUTOR_STORE_COMMAND_H_
#define ENGINE_EXECUTOR_STORE_COMMAND_H_

#include <optional>
#include <string>

#include "engine/executor/executor_command.h"

class StoreCommand : public ExecutorCommand {
 public:
  StoreCommand(ExecutorThread* executor, bool enabled) : ExecutorCommand(executor, enabled) {}
  StoreCommand(const StoreCommand& other) = default;

  void Undo() override {}
  bool IsCountedOnly() const override { return true; }
};

// The key, value and subkey commands. A path that is not a registry, INI or environment path
// disables the command.
class StoreValueBaseCommand : public StoreCommand {
 public:
  bool Execute() override;

 protected:
  // What a member stores: a key (no value name) or a value, or with `subkeys` a whole subtree.
  struct Target {
    std::string key_path;
    std::optional<std::string> value_name = std::nullopt;
    bool mapped = false;
    std::string delimiters = std::string();
    bool subkeys = false;
  };
  struct Texts {
    win::UINT succeeded;  // 0: the key command's own line
    win::UINT failed;
  };
  StoreValueBaseCommand(ExecutorThread* executor, Target target, Texts texts);

 private:
  // The storer's outcome by the kind of the path.
  bool Store();
  std::string FormatText(win::UINT id) const;

  Target target_;
  Texts texts_;
};

class StoreKeyCommand : public StoreValueBaseCommand {
 public:
  StoreKeyCommand(ExecutorThread* executor, const std::string& key_path);
};

class StoreMappedKeyCommand : public StoreValueBaseCommand {
 public:
  StoreMappedKeyCommand(ExecutorThread* executor,
                        const std::string& key_path,
                        const std::string& delimiters);
};

class StoreValueCommand : public StoreValueBaseCommand {
 public:
  StoreValueCommand(ExecutorThread* executor,
                    const std::string& key_path,
                    const std::string& value_name);
};

class StoreMappedValueCommand : public StoreValueBaseCommand {
 public:
  StoreMappedValueCommand(ExecutorThread* executor,
                          const std::string& key_path,
                          const std::string& value_name,
                          const std::string& delimiters);
};

class StoreSubkeysCommand : public StoreValueBaseCommand {
 public:
  StoreSubkeysCommand(ExecutorThread* executor, const std::string& key_path);
};

class StoreMappedSubkeysCommand : public StoreValueBaseCommand {
 public:
  StoreMappedSubkeysCommand(ExecutorThread* executor,
                            const std::string& key_path,
                            const std::string& delimiters);
};

// A file, or a wild-card set of files, handed to the file storer; an empty path disables it.
class StoreFileCommand : public StoreCommand {
 public:
  StoreFileCommand(ExecutorThread* executor, const std::string& file_path);
  bool Execute() override;

 private:
  std::string file_path_;
};

// A folder with everything below it, handed to the file storer; with the include-sub-folders flag
// (the file tree manager's and the special folders' stores) hidden and system items are left out
// as the options say. An empty path and "\" disable it.
class StoreDirectoryCommand : public StoreCommand {
 public:
  StoreDirectoryCommand(ExecutorThread* executor,
                        const std::string& folder_path,
                        bool include_sub_folders);
  bool Execute() override;

 private:
  std::string folder_path_;
  bool include_sub_folders_;
};

#endif  // ENGINE_EXECUTOR_STORE_COMMAND_H_
