// The script events that read or extend the executor's path map: MapPath, GetMappedPath,
// ApplicationPath/NewApplicationPath, SystemPath/NewSystemPath and WindowsPath/NewWindowsPath.
#ifndef ENGINE_ACCOUNTS_PATH_COMMANDS_H_
#define ENGINE_ACCOUNTS_PATH_COMMANDS_H_

#include <cstdint>
#include <string>

#include "engine/executor/executor_command.h"

// Maps a source path to a destination for the running script only.
class MappedPathCommand : public ExecutorCommand {
 public:
  MappedPathCommand(ExecutorThread* executor,
                    const std::string& source,
                    const std::string& destination);

  bool Execute() override;
  void Undo() override {}
  bool IsCountedOnly() const override { return true; }

 private:
  std::string source_;
  std::string destination_;
};

// Where a path lands; `separator`, when given, stands for the backslash in both texts.
class GetMappedPathCommand : public ExecutorReturnStringCommand {
 public:
  GetMappedPathCommand(ExecutorThread* executor,
                       const std::string& path,
                       const std::string& separator);

  bool Execute() override;
  void Undo() override {}
  bool IsCountedOnly() const override { return true; }

 private:
  std::string path_;
  std::string separator_;
};

// The running script's application path as Detect found it on the source (`source`), or where
// it lands on the destination.
class ApplicationPathCommand : public ExecutorReturnStringCommand {
 public:
  ApplicationPathCommand(ExecutorThread* executor, bool source);

  bool Execute() override;
  void Undo() override {}

 private:
  bool source_;
};

// A folder of the machine (`source` on the destination side: the source machine's, from the
// map), without a trailing backslash.
class MachineFolderPathCommand : public ExecutorReturnStringCommand {
 public:
  bool Execute() override;
  void Undo() override {}

 protected:
  MachineFolderPathCommand(ExecutorThread* executor, bool source, std::int32_t folder_id);

 private:
  bool source_;
  std::int32_t folder_id_;
};

class SystemPathCommand : public MachineFolderPathCommand {
 public:
  SystemPathCommand(ExecutorThread* executor, bool source);
};

class WindowsPathCommand : public MachineFolderPathCommand {
 public:
  WindowsPathCommand(ExecutorThread* executor, bool source);
};

#endif  // ENGINE_ACCOUNTS_PATH_COMMANDS_H_
