// DetectFavrikMigration: builds the guided-migration tree from the applications the outside
// application database lists. Each application gets an application item and a settings item,
// named by the outside guided-migration server, below each of its shortcut mappings' settings
// paths (or the server's path for an application without mappings), with the document
// extensions the machine associates with it; its folder goes into the path map as the script's
// "APPLICATIONPATH".
#ifndef ENGINE_SETTINGS_DETECT_FAVRIK_MIGRATION_H_
#define ENGINE_SETTINGS_DETECT_FAVRIK_MIGRATION_H_

#include <string>

#include "engine/settings/favrik_migration_process.h"

class InstalledApplication;

class DetectFavrikMigration : public FavrikMigrationProcess {
 public:
  DetectFavrikMigration(ExecutorThread& executor, const StatusPtr& status);
  ~DetectFavrikMigration() override;

  // False only when the installed applications cannot be listed. A missing or failing
  // guided-migration server ends the detection with the call's result as the status's error,
  // written to the debug log.
  bool Execute() override;

 private:
  bool Detect();
  void AddApplication(InstalledApplication& application);
  // The application's document extensions as items below `option_path`.
  void AddDocumentExtensions(const std::string& option_path, const std::string& application_path);
  void SetApplicationPathMapping(const std::string& script_file,
                                 const std::string& application_path);
};

#endif  // ENGINE_SETTINGS_DETECT_FAVRIK_MIGRATION_H_
