// ScriptsDirectoryScope: the scripts folder of one settings-tree walk. The scripts of a
// guided-migration tree live in the guided-migration server's folder when that server can be
// made; every other walk keeps the folder it was given. The folder travels with the walk: the
// process-wide option "Scripts Directory" is left alone, so requests served while a walk runs
// still read their own folder.
#ifndef ENGINE_SETTINGS_SCRIPTS_DIRECTORY_SCOPE_H_
#define ENGINE_SETTINGS_SCRIPTS_DIRECTORY_SCOPE_H_

#include <cstdint>
#include <string>

class ScriptsDirectoryScope {
 public:
  ScriptsDirectoryScope(std::int32_t tree_kind, std::string folder);
  ScriptsDirectoryScope(const ScriptsDirectoryScope&) = delete;
  ScriptsDirectoryScope& operator=(const ScriptsDirectoryScope&) = delete;

  const std::string& GetFolder() const { return folder_; }

 private:
  std::string folder_;
};

#endif  // ENGINE_SETTINGS_SCRIPTS_DIRECTORY_SCOPE_H_
