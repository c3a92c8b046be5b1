/*
 * Works out which shell folders belong to a scan, for all users or for one user. Both factories
 * look folders up by shell identifier, set the Start Menu and Startup roots, and pass folders
 * through Add, which drops empty and repeated paths. The per-user set leaves out folders equal to
 * the all-users ones, so using both sets does not list them twice.
 */
#include "servers/shortcutmap/special_folder_set.h"

#include <algorithm>

#include "platform/win/registry.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_path.h"

namespace {

// Shell folder identifiers.
constexpr int kStartup = 7;
constexpr int kStartMenu = 11;
constexpr int kDesktopDirectory = 16;
constexpr int kCommonStartMenu = 22;
constexpr int kCommonStartup = 24;
constexpr int kCommonDesktopDirectory = 25;
constexpr int kAppData = 26;

constexpr char kQuickLaunch[] = "Microsoft\\Internet Explorer\\Quick Launch";

}  // namespace

FilePath LongNamesOf(FilePath path) {
  if (!path.IsEmpty())
    path.ConvertNames(true);
  return path;
}

SpecialFolderSet SpecialFolderSet::ForAllUsers() {
  SpecialFolderSet set;
  const FilePath start_menu = FilePath::GetSpecialFolder(kCommonStartMenu, win::HKEY_CURRENT_USER);
  const FilePath startup = FilePath::GetSpecialFolder(kCommonStartup, win::HKEY_CURRENT_USER);
  set.SetRoots(start_menu, startup);
  set.Add(start_menu, kStartMenuOrigin, kStartMenuDepth);
  set.Add(startup, kStartupOrigin, kFlat);
  set.Add(FilePath::GetSpecialFolder(kCommonDesktopDirectory, win::HKEY_CURRENT_USER),
          kDesktopOrigin, kFlat);
  return set;
}

SpecialFolderSet SpecialFolderSet::ForUser(const std::string& user_root) {
  // The current user's own key stands for itself, so that the shell answers for that user.
  const RegistryPath path(user_root);
  RegistryKey key(user_root);
  // Stays null when the path is no bare root key and its key cannot be opened; the lookups then
  // run with a null hive. An opened handle belongs to `key`, which must outlive the last call of
  // `folder`.
  win::HKEY hive = nullptr;
  if (path.IsValid() && !path.HasRemainder())
    hive = path.GetRootKey();
  else if (key.Open(win::KEY_READ))
    hive = key.GetKey();

  auto folder = [hive](int csidl) { return FilePath::GetSpecialFolder(csidl, hive); };
  SpecialFolderSet set;
  const FilePath start_menu = folder(kStartMenu);
  const FilePath startup = folder(kStartup);
  set.SetRoots(start_menu, startup);
  // The roots are set before this test, so they are known even when the folder itself is left out.
  if (start_menu != folder(kCommonStartMenu))
    set.Add(start_menu, kStartMenuOrigin, kStartMenuDepth);
  if (startup != folder(kCommonStartup))
    set.Add(startup, kStartupOrigin, kFlat);
  const FilePath desktop = folder(kDesktopDirectory);
  if (desktop != folder(kCommonDesktopDirectory))
    set.Add(desktop, kDesktopOrigin, kFlat);
  const FilePath app_data = folder(kAppData);
  if (!app_data.IsEmpty())
    set.Add(FilePath(app_data, kQuickLaunch), kQuickLaunchOrigin, kFlat);
  return set;
}

void SpecialFolderSet::Add(const FilePath& folder, int origin, int depth) {
  // The first entry for a path wins: adding it again with another origin or depth changes nothing.
  if (folder.IsEmpty() ||
      std::any_of(folders_.begin(), folders_.end(),
                  [&folder](const Folder& known) { return known.path == folder; }))
    return;
  folders_.push_back({folder, origin, depth});
}

void SpecialFolderSet::SetRoots(const FilePath& start_menu, const FilePath& startup) {
  start_menu_root_ = LongNamesOf(start_menu);
  startup_root_ = LongNamesOf(startup);
}
