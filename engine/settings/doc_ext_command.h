// The script event DocExt: a document extension of an application, added below the
// application's documents item. Stored, it is a plain OptionCommand.
#ifndef ENGINE_SETTINGS_DOC_EXT_COMMAND_H_
#define ENGINE_SETTINGS_DOC_EXT_COMMAND_H_

#include <string>

#include "engine/settings/option_command.h"

class DocExtCommand : public OptionCommand {
 public:
  DocExtCommand(ExecutorThread* executor,
                const std::string& application_path,
                std::string extension,
                std::string detected_file,
                bool force);

  // On a source, or when forced: adds the extension item (and with a detected file the
  // documents item) below the application in the tree that the running detection names, else
  // the one that the script's folder names. False
  // when the engine's documents name cannot be loaded.
  bool Execute() override;

  // The tree kind of a script path: Application or System by the folder it names, else the
  // guided migration's.
  static std::int32_t TreeKindOfScript(const std::string& script_path);

 private:
  std::string extension_;
  std::string detected_file_;
  bool force_;
};

#endif  // ENGINE_SETTINGS_DOC_EXT_COMMAND_H_
