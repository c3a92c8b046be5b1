// Fills a shortcut map from the shortcut files of a set of special folders: each folder tree is
// walked with progress and cancellation, every shortcut to a reachable program becomes a mapping,
// and the program's Start Menu group is looked up.
#ifndef SERVERS_SHORTCUTMAP_SHORTCUT_SCANNER_H_
#define SERVERS_SHORTCUTMAP_SHORTCUT_SCANNER_H_

#include <memory>
#include <string>

#include "shared/paths/file_path.h"
#include "shared/process/status.h"

struct IShortcutMap;
class MsiShortcutResolver;
class SpecialFolderSet;

// The machine's folders a scan compares against, taken when a map is created, in long names.
struct MachineFolders {
  static MachineFolders Read();

  FilePath common_start_menu;
  FilePath common_startup;
  FilePath system;
  FilePath windows;
};

class ShortcutScanner {
 public:
  // Mappings are entered into `map`. Targets on network volumes are checked only when
  // `check_network_paths` is set.
  ShortcutScanner(IShortcutMap* map, const MachineFolders& folders, bool check_network_paths);
  ShortcutScanner(const ShortcutScanner&) = delete;
  ShortcutScanner& operator=(const ShortcutScanner&) = delete;
  ~ShortcutScanner();

  // False when the status was cancelled; the mappings made until then stay in the map. A new
  // status is used when none is given.
  bool ScanSpecialFolders(StatusPtr status, const SpecialFolderSet& set);

  // The shortcut's path from the root folder's own name on, without its extension. A Startup
  // folder's root is taken two levels up, at its Start Menu.
  static std::string GetGenericShortcutPath(const FilePath& shortcut, FilePath root, int origin);

 private:
  void ScanFolder(const StatusPtr& status,
                  const FilePath& folder,
                  int origin,
                  int depth,
                  const FilePath& root);
  // Enters a mapping for a shortcut to a reachable program; true when it is valid.
  bool ProcessShortcut(const FilePath& shortcut, int origin, int depth, const FilePath& root);
  // Checks the target and brings it to its long names unless it is an unchecked network target.
  bool IsTargetReachable(FilePath* target) const;
  FilePath FindMenuFolder(const FilePath& program_folder);
  FilePath SearchMenuFolder(const FilePath& folder, int depth);

  IShortcutMap* map_;
  const MachineFolders& folders_;
  bool check_network_paths_;
  std::unique_ptr<MsiShortcutResolver> resolver_;
  FilePath start_menu_root_;
  FilePath startup_root_;
  FilePath skipped_folder_;
  FilePath program_folder_;
};

#endif  // SERVERS_SHORTCUTMAP_SHORTCUT_SCANNER_H_
