// The questions scripts ask before they act: does a key, value, file or folder exist, what lies
// below a path (named enumerations, one name per event), and which language the user runs. Each
// picks the executor's storer by the kind of its path; the storers answer. The questions run in
// counting passes too, so the script takes the same way in both.
#ifndef ENGINE_EXECUTOR_QUERY_COMMANDS_H_
#define ENGINE_EXECUTOR_QUERY_COMMANDS_H_

#include <string>

#include "engine/executor/executor_command.h"

// With the flag set the captured data answers instead of the machine; on the source side, where
// nothing is captured yet, such a question is disabled and answers "does not exist".
class ExistsCommand : public ExecutorCommand {
 public:
  ExistsCommand(ExecutorThread* executor, const std::string& path, bool from_catalog);

  void Undo() override {}
  bool IsCountedOnly() const override { return false; }

 protected:
  // Logs the line of the answer and returns it.
  bool Answer(bool exists, const char* exists_text, const char* missing_text);
  // The value storer's answer for the path's kind; false for anything else.
  bool ValueExists(const std::string* value_name);

  const std::string& GetPath() const { return path_; }
  bool FromCatalog() const { return from_catalog_; }

 private:
  std::string path_;
  bool from_catalog_;
};

class KeyExistsCommand : public ExistsCommand {
 public:
  using ExistsCommand::ExistsCommand;
  bool Execute() override;
};

class ValueExistsCommand : public ExistsCommand {
 public:
  ValueExistsCommand(ExecutorThread* executor,
                     const std::string& path,
                     const std::string& value_name,
                     bool from_catalog)
      : ExistsCommand(executor, path, from_catalog), value_name_(value_name) {}
  bool Execute() override;

 private:
  std::string value_name_;
};

class FileExistsCommand : public ExistsCommand {
 public:
  using ExistsCommand::ExistsCommand;
  bool Execute() override;
};

class DirectoryExistsCommand : public ExistsCommand {
 public:
  using ExistsCommand::ExistsCommand;
  bool Execute() override;
};

class EnumCommand : public ExecutorCommand {
 public:
  EnumCommand(ExecutorThread* executor, bool enabled) : ExecutorCommand(executor, enabled) {}

  void Undo() override {}
  bool IsCountedOnly() const override { return false; }
};

// Starts the enumeration named `key` below the path: a registry key, an existing folder (even
// one whose name holds ".INI"), an environment root, else an INI file or section.
class BeginEnumCommand : public EnumCommand {
 public:
  BeginEnumCommand(ExecutorThread* executor,
                   const std::string& key,
                   const std::string& path,
                   bool from_catalog);
  bool Execute() override;

 private:
  std::string key_;
  std::string path_;
  bool from_catalog_;
};

// The next name of the enumeration `key` into `name`; false when none is left.
class EnumNextCommand : public EnumCommand {
 public:
  EnumNextCommand(ExecutorThread* executor, const std::string& key, std::string& name)
      : EnumCommand(executor, true), key_(key), name_(name) {}

 protected:
  // Reports the answer with the name's text (`found_text`; none: an empty message) or the end.
  bool Report(bool found, win::UINT found_text);

  std::string key_;
  std::string& name_;
};

// Subkeys of a registry key, else sections of an INI file.
class EnumKeyCommand : public EnumNextCommand {
 public:
  using EnumNextCommand::EnumNextCommand;
  bool Execute() override;
};

// Values of a registry key, else keys of an INI section, else variables of an environment root.
class EnumValuesCommand : public EnumNextCommand {
 public:
  using EnumNextCommand::EnumNextCommand;
  bool Execute() override;
};

class EnumFilesCommand : public EnumNextCommand {
 public:
  using EnumNextCommand::EnumNextCommand;
  bool Execute() override;
};

class EnumDirectoryCommand : public EnumNextCommand {
 public:
  using EnumNextCommand::EnumNextCommand;
  bool Execute() override;
};

// The abbreviated name of the user's language ("ENU", "DEU" ...).
class LanguageCommand : public ExecutorReturnStringCommand {
 public:
  LanguageCommand() : ExecutorReturnStringCommand(true) {}
  bool Execute() override;
  void Undo() override {}
};

#endif  // ENGINE_EXECUTOR_QUERY_COMMANDS_H_
