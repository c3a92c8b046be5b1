// MakingFavrikScriptsProcess: before the guided-migration tree is stored or applied, the scripts
// of the applications chosen in it are made by the outside guided-migration server and compiled
// by the script engine; a connected destination asks the source machine's engine to do it over
// the guided-migration protocol. DeleteFavrikScriptFiles clears the server's scripts folder
// before a new making.
#ifndef ENGINE_SETTINGS_MAKING_FAVRIK_SCRIPTS_PROCESS_H_
#define ENGINE_SETTINGS_MAKING_FAVRIK_SCRIPTS_PROCESS_H_

#include <string>
#include <vector>

#include "engine/settings/favrik_migration_process.h"

class FilePath;
class SettingsTree;

class MakingFavrikScriptsProcess : public FavrikMigrationProcess {
 public:
  // Script base names, each once, in the order of first appearance.
  using NameList = std::vector<std::string>;

  MakingFavrikScriptsProcess(ExecutorThread& executor, const StatusPtr& status);
  ~MakingFavrikScriptsProcess() override;

  // False when nothing is selected in the tree, no application is installed, a script does not
  // compile or the remote making was cancelled. A failing guided-migration server throws its
  // ComException.
  bool Execute() override;

  // Compiles the scripts of `folder` whose base names `names` holds into that folder; false (and
  // the rest left) at the first that cannot be compiled, which the event log names.
  bool CompileScripts(const FilePath& folder, const NameList& names);
  // The lower-cased file name without its last extension; empty without an extension.
  static std::string GetScriptBaseName(const std::string& path);

 private:
  static bool HasSelection(SettingsTree& tree);
  bool MakeScriptsRemote(SettingsTree& tree);
  bool MakeScriptsLocal(SettingsTree& tree);
};

// Deletes the ".script", ".hdr" and ".kyvsym" files of the guided-migration server's scripts
// folder; nothing without the server.
void DeleteFavrikScriptFiles();

#endif  // ENGINE_SETTINGS_MAKING_FAVRIK_SCRIPTS_PROCESS_H_
