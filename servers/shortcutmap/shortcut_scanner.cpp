/*
 * Searches a set of special folders for shortcuts to programs and enters a mapping for each into
 * the map. ScanSpecialFolders sets the Start Menu and Startup roots that the later steps read,
 * ScanFolder recurses through each folder, and ProcessShortcut builds the mapping. For the
 * program's menu group, FindMenuFolder may start a second walk through the Start Menu, passing its
 * criteria to SearchMenuFolder in members. The status object carries progress and the wish to
 * cancel.
 */
#include "servers/shortcutmap/shortcut_scanner.h"

#include "platform/com/runtime.h"
#include "platform/win/files.h"
#include "servers/shortcutmap/msi_shortcut_resolver.h"
#include "servers/shortcutmap/shortcut_map_interfaces.h"
#include "servers/shortcutmap/special_folder_set.h"
#include "shared/errors/string_utility.h"
#include "shared/files/file_helpers.h"
#include "shared/files/shortcut_file.h"
#include "shared/files/volume_access.h"
#include "shared/paths/folder_iterator.h"

namespace {

// The extension is given without its dot, and case does not matter: "lnk" also fits "TOOL.LNK".
bool HasExtension(const FilePath& path, const char* extension) {
  return StringUtility::CompareNoCase(path.GetExtension(), extension) == 0;
}

bool IsFolder(const FolderIterator::Results& entry) {
  return (entry.GetFindData().dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsShortcutFile(const FolderIterator::Results& entry) {
  return !IsFolder(entry) && HasExtension(entry.GetFilePath(), "lnk");
}

// Counts down to 0 and stays there: 2, 1, 0, 0. A negative depth passes unchanged and so does not
// become 0 further down.
int DepthBelow(int depth) {
  return depth > 0 ? depth - 1 : depth;
}

// The folder that holds a target; a bare drive gets its backslash.
FilePath FolderOf(const FilePath& target) {
  FilePath folder = target.GetParent();
  // A parent of just "C:" would mean the current folder on that drive; with the separator it
  // becomes "C:\".
  if (folder.GetKind() == FilePath::kDriveRelative && folder.GetString().size() == 2)
    folder.SetTrailingSeparator(FilePath::kSeparator);
  return folder;
}

// The target of a shortcut file, read without writing to the file or keeping others from it;
// empty when it cannot be loaded.
std::string ShortcutTarget(const FilePath& shortcut) {
  ShortcutFile file(shortcut, true);
  return file.Load() ? file.GetTargetPath() : std::string();
}

void SetText(IShortcutMapping* mapping,
             win::HRESULT (IShortcutMapping::*put)(win::BSTR),
             const std::string& text) {
  // The BSTR has to last only for the call, since the mapping keeps a converted copy.
  win::UniqueBstr value(win::AnsiToBstr(text));
  (mapping->*put)(value.Get());
}

}  // namespace

MachineFolders MachineFolders::Read() {
  const SpecialFolderSet all_users = SpecialFolderSet::ForAllUsers();
  return {all_users.GetStartMenuRoot(), all_users.GetStartupRoot(),
          LongNamesOf(FilePath::GetSystemDirectory()),
          LongNamesOf(FilePath::GetWindowsDirectory())};
}

ShortcutScanner::ShortcutScanner(IShortcutMap* map,
                                 const MachineFolders& folders,
                                 bool check_network_paths)
    : map_(map), folders_(folders), check_network_paths_(check_network_paths) {}

ShortcutScanner::~ShortcutScanner() = default;

bool ShortcutScanner::ScanSpecialFolders(StatusPtr status, const SpecialFolderSet& set) {
  start_menu_root_ = set.GetStartMenuRoot();
  startup_root_ = set.GetStartupRoot();
  // A private status stands in for a missing one, so the code below needs no null checks.
  if (!status)
    status = StatusPtr(new Status(0, 100));
  status->Reset();
  status->SetRange(0, static_cast<std::int32_t>(set.GetFolders().size()));
  for (const SpecialFolderSet::Folder& folder : set.GetFolders()) {
    if (status->IsCancelled())
      break;
    // The folder's path is passed twice: the first changes with each level of recursion, the
    // second stays as the root from which generic paths are formed.
    ScanFolder(status->CreateChildStatus(true), folder.path, folder.origin, folder.depth,
               folder.path);
    status->RemoveChildStatus();
    status->IncrementStatus();
  }
  // A cancelled scan is not marked finished, and mappings already entered are not taken back out
  // of the map.
  if (status->IsCancelled())
    return false;
  resolver_.reset();
  status->SetFinished(true);
  return true;
}

void ShortcutScanner::ScanFolder(const StatusPtr& given_status,
                                 const FilePath& folder,
                                 int origin,
                                 int depth,
                                 const FilePath& root) {
  const StatusPtr status = given_status ? given_status : StatusPtr(new Status(0, 100));
  std::int32_t entries = 0;
  // A first pass counts what the second will report, so that the progress ends at its maximum: two
  // folders, three shortcuts and a text file give a range of 5.
  for (FolderIterator entry(folder); entry.IsValid(); ++entry) {
    if (IsFolder(*entry) || IsShortcutFile(*entry))
      ++entries;
  }
  status->SetRange(0, entries);
  for (FolderIterator entry(folder); entry.IsValid() && !status->IsCancelled(); ++entry) {
    const FilePath path = entry->GetFilePath();
    if (IsFolder(*entry)) {
      // The Startup folder inside a Start Menu is scanned as a folder of its own.
      if (path != startup_root_) {
        ScanFolder(status->CreateChildStatus(true), path, origin, DepthBelow(depth), root);
        status->RemoveChildStatus();
      }
      // Also counts the skipped Startup folder, because the first pass included it.
      status->IncrementStatus();
    } else if (IsShortcutFile(*entry)) {
      status->SetStatusText(path.GetString());
      ProcessShortcut(path, origin, depth, root);
      status->SetStatusText(std::string());
      status->IncrementStatus();
    }
  }
}

bool ShortcutScanner::ProcessShortcut(const FilePath& shortcut,
                                      int origin,
                                      int depth,
                                      const FilePath& root) {
  FilePath target = FilePath(Path(ShortcutTarget(shortcut)));
  // The extension is tested first, so other targets cost no disk access. A shortcut that cannot be
  // loaded gives an empty target and ends here too.
  if (!HasExtension(target, "exe") || !IsTargetReachable(&target))
    return false;
  win::ComPtr<IShortcutMapping> mapping;
  if (win::FAILED(win::CoCreateInstance(CLSID_ShortcutMapping, nullptr, win::CLSCTX_SERVER,
                                        IShortcutMapping::kIid,
                                        mapping.ReleaseAndGetVoidAddressOf())))
    return false;
  SetText(mapping.Get(), &IShortcutMapping::put_ExecutablePath, target.GetString());
  SetText(mapping.Get(), &IShortcutMapping::put_ShortcutPath, shortcut.GetString());
  mapping->put_Origin(origin);
  SetText(mapping.Get(), &IShortcutMapping::put_GenericShortcutPath,
          GetGenericShortcutPath(shortcut, root, origin));
  // Created for the first mapping that needs it and then shared by the following shortcuts, until
  // a complete scan drops it.
  if (!resolver_)
    resolver_ = std::make_unique<MsiShortcutResolver>();
  if (resolver_->IsUsable())
    SetText(mapping.Get(), &IShortcutMapping::put_MSITargetPath, resolver_->Resolve(shortcut));

  const FilePath program_folder = FolderOf(target);
  FilePath menu_folder;
  // A program lying directly in the Windows or system folder gets an empty menu folder. Otherwise,
  // at depth 0 the shortcut's own folder is the group; at other depths the group is searched for
  // by the program's folder.
  if (program_folder != folders_.windows && program_folder != folders_.system)
    menu_folder = depth != 0 ? FindMenuFolder(program_folder) : shortcut.GetParent();
  SetText(mapping.Get(), &IShortcutMapping::put_MenuFolderPath, menu_folder.GetString());

  map_->Enter(mapping.Get());
  // Tells whether the mapping is complete, not whether the map accepted it.
  return mapping->IsValid() == win::S_OK;
}

bool ShortcutScanner::IsTargetReachable(FilePath* target) const {
  // Network targets are left alone unless asked for, so that a scan never waits on a server.
  if (!check_network_paths_ && VolumeAccess(target->GetString()).Type() == VolumeAccess::kRemote)
    return true;
  // Rewrites the caller's path, so the stored executable path and the folder comparisons use the
  // converted names. A remote target that returned above keeps the names from the shortcut.
  target->ConvertNames(true);
  return PathExists(target->GetString());
}

std::string ShortcutScanner::GetGenericShortcutPath(const FilePath& shortcut,
                                                    FilePath root,
                                                    int origin) {
  // For a Startup root of C:\Menu\Programs\Startup this leaves C:\Menu, so that Tool.lnk in it
  // becomes "Programs\Startup\Tool" and the name still shows where it belongs.
  if (origin == kStartupOrigin) {
    root.RemoveLastComponent();
    root.RemoveLastComponent();
  }
  FilePath generic = shortcut;
  // Takes one leading component off both paths until the root is used up. This relies on the
  // shortcut lying below the root.
  while (root.GetDepth() > 0) {
    root.RemoveRoot();
    generic.RemoveRoot();
  }
  generic.SetExtension(std::string());
  return generic.GetString();
}

FilePath ShortcutScanner::FindMenuFolder(const FilePath& program_folder) {
  // SearchMenuFolder reads these two members at every level of its recursion, so they must be set
  // before it is called.
  program_folder_ = program_folder;
  skipped_folder_ = startup_root_;
  FilePath found = SearchMenuFolder(start_menu_root_, SpecialFolderSet::kStartMenuDepth);
  // The Start Menu for all users is the second choice, and is left out when it was the one just
  // searched. Its own Startup folder is then the one to skip.
  if (found.IsEmpty() && start_menu_root_ != folders_.common_start_menu) {
    skipped_folder_ = folders_.common_startup;
    found = SearchMenuFolder(folders_.common_start_menu, SpecialFolderSet::kStartMenuDepth);
  }
  return found;
}

FilePath ShortcutScanner::SearchMenuFolder(const FilePath& folder, int depth) {
  for (FolderIterator entry(folder); entry.IsValid(); ++entry) {
    const FilePath path = entry->GetFilePath();
    if (IsFolder(*entry)) {
      if (path == skipped_folder_)
        continue;
      // Goes down as soon as a folder is met, and the first match ends the whole search; a later
      // folder that would also fit is not looked at.
      FilePath found = SearchMenuFolder(path, DepthBelow(depth));
      if (!found.IsEmpty())
        return found;
    } else if (depth == 0 && IsShortcutFile(*entry)) {
      const std::string target = ShortcutTarget(path);
      const std::size_t separator = target.find('\\');
      // Skips a target without a backslash, or whose first backslash is its last character, as in
      // "C:\": neither names a file within a folder.
      if (separator == std::string::npos || separator + 1 == target.size())
        continue;
      const FilePath target_path = FilePath(Path(target));
      // The folders are compared first, so that the disk is asked only about targets that fit.
      if (FolderOf(target_path) == program_folder_ && PathExists(target))
        return folder;
    }
  }
  return FilePath();
}
