// The Detect event: is the application's executable present, and in which folder. The folder
// comes from a registry value or INI key that names it (or the executable itself), else from a
// shortcut of this machine that targets the executable. The source side records the folder as
// the script's "APPLICATIONPATH" mapping of the path map; the destination side answers with that
// mapping's destination.
#ifndef ENGINE_EXECUTOR_DETECT_COMMAND_H_
#define ENGINE_EXECUTOR_DETECT_COMMAND_H_

#include <string>

#include "engine/executor/executor_command.h"
#include "shared/paths/file_path.h"

class DetectCommand : public ExecutorCommand {
 public:
  // Disabled without a file name; a counting pass only counts it.
  DetectCommand(ExecutorThread* executor,
                const std::string& file_name,
                const std::string& key_path);

  // True when the executable was found.
  bool Execute() override;
  void Undo() override {}
  bool IsCountedOnly() const override { return true; }

  const FilePath& GetDetectedFolder() const { return detected_folder_; }
  const FilePath& GetDetectedFile() const { return detected_file_; }

 private:
  // The folder the key path's value or INI key names, quotes removed; empty when there is none.
  std::string ReadCandidate() const;
  // The candidate's folder (a file's own folder) holds the executable.
  bool SearchCandidate(const std::string& candidate);
  bool SearchShortcuts();
  void RecordFolder();

  std::string file_name_;
  std::string key_path_;
  FilePath detected_folder_;
  FilePath detected_file_;
};

#endif  // ENGINE_EXECUTOR_DETECT_COMMAND_H_
