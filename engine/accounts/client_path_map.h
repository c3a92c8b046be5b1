// The destination machine's path map. It receives the source's map (its chained map holds the
// source user's mappings), resolves every mapping to a place on this machine, and then maps
// every path that is applied through a quick search list built once per script.
#ifndef ENGINE_ACCOUNTS_CLIENT_PATH_MAP_H_
#define ENGINE_ACCOUNTS_CLIENT_PATH_MAP_H_

#include <string>
#include <vector>

#include "engine/accounts/path_map.h"

class IDriveMappingMethod;

class ClientPathMap : public PathMap {
 public:
  // The debug log (the map's log) and the event log, which hears of paths that were not
  // shortened; either may be null.
  explicit ClientPathMap(Log* log = nullptr, Log* event_log = nullptr)
      : PathMap(log), event_log_(event_log) {}

  PathMapPtr CreateEmpty() const override;
  // Resolves the Folder mappings for the logged-on user.
  bool InitializeMachineFolders(const StatusPtr& status) override;
  // Resolves both levels, then maps what stays incomplete through the map itself. The chained
  // map comes with the source's map; without one the user level counts as empty.
  bool Initialize(const StatusPtr& status) override;
  // Local drives to existing volumes of the same kind.
  bool InitializeMachineDrives(const StatusPtr& status) override;
  // Drives to existing volumes, network drives also to free letters, for the user whose root
  // key `user_root` is.
  bool InitializeUserDrives(const StatusPtr& status, win::HKEY user_root) override;
  // Resolves the Folder mappings of this map, then of the chained map for the logged-on user.
  bool InitializeUserFolders(const StatusPtr& status, win::HKEY user_root) override;
  // The first entry of the list (searched from its end) under which `path` falls decides; a path
  // nothing matches comes back unchanged. With `check_and_shorten` the result takes the 8.3
  // names found on disk, and a result that does not exist yet is reported to both logs.
  FilePath MapPath(const FilePath& path,
                   bool check_and_shorten,
                   bool use_reverse_list,
                   bool expand_variables) override;
  // Rebuilds the quick search list for `script_path` (empty: no script). Leaving a script drops
  // the unnamed Script mappings it made.
  void SetScriptContext(const FilePath& script_path) override;
  // Kinds 1 to 4: the path is the mapping's source or lies below it. FileDestination: the
  // mapping's filter selects the path's file.
  bool Matches(const FilePath& path, const PathMappingPtr& mapping) override;

  // Where `path` lands under a FileDestination mapping.
  virtual FilePath SubstituteFileDestination(const FilePath& path, const PathMappingPtr& mapping);
  // The path with the mapping's source replaced by its destination.
  virtual FilePath Substitute(const FilePath& path,
                              const PathMappingPtr& mapping,
                              bool expand_variables);

  // Offers every incomplete Drive mapping of this map to the strategies in order.
  bool RunDriveMappingMethods(const StatusPtr& status,
                              const std::vector<IDriveMappingMethod*>& strategies);
  // The destination becomes this machine's folder of the mapping's id; true when it is one.
  bool ResolveFolder(PathMapping& mapping, win::HKEY user_root);
  void FillQuickSearchList(std::vector<PathMappingPtr>& list, const FilePath& script_path);
  // Mappings of this map (chain not included) that are not complete.
  int CountIncomplete();
  // Numbers past every id, builds the list for no script and maps each incomplete mapping's
  // source through the map.
  bool FinishInitialization(const StatusPtr& status);

  const std::vector<PathMappingPtr>& GetQuickSearchList() const { return quick_search_list_; }
  const std::vector<PathMappingPtr>& GetReverseFolderList() const { return reverse_folder_list_; }
  const FilePath& GetCurrentScriptPath() const { return current_script_path_; }
  Log* GetEventLog() const { return event_log_; }

 private:
  // The upper-cased source texts of a list, index by index, made when the list is built so that
  // mapping a path folds only that path.
  static std::vector<std::string> UpperSources(const std::vector<PathMappingPtr>& list);
  // The upper-cased path is the upper-cased source or lies below it.
  static bool IsAtOrBelow(const std::string& upper_path, const std::string& upper_source);

  Log* event_log_;
  std::vector<PathMappingPtr> quick_search_list_;
  std::vector<std::string> quick_search_sources_;
  std::vector<PathMappingPtr> reverse_folder_list_;
  std::vector<std::string> reverse_folder_sources_;
  FilePath current_script_path_;
};

#endif  // ENGINE_ACCOUNTS_CLIENT_PATH_MAP_H_
