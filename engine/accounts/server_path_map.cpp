/*
 * Records where the drives and folders of the source machine are, as mappings without a
 * destination. The drive and folder passes build mappings and store them through Add, which strips
 * the destination. Drives are split between the machine level and the logged-on user's level by
 * whether they are remote, and shell folders by one test on their number, so neither pass repeats
 * the other's entries. A mapping that Add refuses ends its pass with false, and so does a
 * cancelled status.
 */
#include "engine/accounts/server_path_map.h"

#include "engine/accounts/personal_volume_access.h"
#include "engine/storage/file_titles.h"
#include "platform/win/registry.h"
#include "shared/files/volume_access_iterator.h"
#include "shared/logs/log.h"

namespace {

// The shell folders every user shares: common Start Menu, Programs, Startup, Desktop, alternate
// Startup and Favorites.
bool IsAllUsersShellFolder(int csidl) {
  return (csidl >= 22 && csidl <= 25) || csidl == 30 || csidl == 31;
}

// Lets a caller pass no status: the code after it can report progress and test for cancellation
// without null checks.
StatusPtr OrPrivate(const StatusPtr& status) {
  return status ? status : StatusPtr(new Status(0, 100));
}

}  // namespace

PathMapPtr ServerPathMap::CreateEmpty() const {
  return PathMapPtr(new ServerPathMap(GetLog()));
}

PathMap::Iterator ServerPathMap::Add(const PathMappingPtr& mapping) {
  if (mapping->GetKind() == PathMapping::kApplication ||
      mapping->GetKind() == PathMapping::kFileDestination)
    return Iterator();
  // Clears the caller's own mapping object, not a copy, so whoever else holds that pointer sees
  // the destination gone too.
  mapping->SetDestinationPath(FilePath());
  mapping->SetDestinationTitle(std::string());
  mapping->SetDestinationVolumeType(PathMapping::kNoVolume);
  return PathMap::Add(mapping);
}

FilePath ServerPathMap::MapPath(const FilePath& path,
                                bool /*check_and_shorten*/,
                                bool /*use_reverse_list*/,
                                bool /*expand_variables*/) {
  // No mapping is looked up: a source path stays where it is, and only the names in this copy are
  // converted.
  FilePath result(path);
  result.ConvertNames(true);
  return result;
}

bool ServerPathMap::AddFolder(std::int32_t id, const FilePath& path) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kFolder, id));
  mapping->SetSourcePath(path);
  mapping->SetSourceVolumeType(PathMapping::kNoVolume);
  return Add(mapping).IsValid();
}

bool ServerPathMap::AddNetworkDrive(VolumeAccess& volume) {
  PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
  // Only the root of the share is kept as the network path, while the source path is the drive's
  // own root.
  mapping->SetNetworkPath(UNCPath(volume.GetUNCPath().GetShareRoot()));
  mapping->SetSourcePath(FilePath(volume.GetDriveRoot()));
  // From the drive letter: a remembered connection's root is its share, not its letter.
  mapping->SetSourceTitle(GetNetworkDriveTitle(volume.GetDriveRoot(), volume.GetUNCPath()));
  mapping->SetSourceVolumeType(PathMapping::kRemoteVolume);
  mapping->SetProvider(volume.GetNetworkProvider());
  return Add(mapping).IsValid();
}

bool ServerPathMap::Initialize(const StatusPtr& given) {
  const StatusPtr status = OrPrivate(given);
  if (GetLog())
    GetLog()->Write("Initializing source path map", 0);
  status->SetRange(0, 4);
  if (!InitializeLevels(status, CreateChained()))
    return false;
  return !status->IsCancelled();
}

bool ServerPathMap::InitializeMachineDrives(const StatusPtr& status) {
  for (VolumeAccessIterator drives; drives.IsValid() && !status->IsCancelled(); drives.Next()) {
    VolumeAccess volume = drives.Current();
    // Network drives belong to a user, so they are left to InitializeUserDrives, which applies the
    // opposite test.
    if (volume.Type() == VolumeAccess::kRemote)
      continue;
    status->SetStatusText(volume.GetDriveRoot());
    PathMappingPtr mapping(new PathMapping(PathMapping::kDrive, 0));
    mapping->SetSourcePath(FilePath(volume.GetDriveRoot()));
    mapping->SetSourceTitle(GetVolumeTitle(volume));
    mapping->SetSourceVolumeType(GetVolumeType(volume));
    if (!Add(mapping).IsValid())
      return false;
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}

bool ServerPathMap::InitializeMachineFolders(const StatusPtr& status) {
  const FilePath windows = FilePath::GetWindowsDirectory();
  status->SetStatusText(windows.GetString());
  if (!AddFolder(PathMapping::kWindowsFolderId, windows) ||
      !AddFolder(PathMapping::kSystemFolderId, FilePath::GetSystemDirectory()) ||
      !AddFolder(PathMapping::kTempFolderId, FilePath::GetTempDirectory()) ||
      !AddFolder(PathMapping::kProgramFilesFolderId, FilePath::GetProgramFilesFolder()))
    return false;
  // One step for each of the four folders added above, counted together once all are stored.
  status->SetPosition(status->GetPosition() + 4);
  return AddShellFolders(status, win::HKEY_CURRENT_USER, true);
}

bool ServerPathMap::InitializeUserDrives(const StatusPtr& status, win::HKEY user_root) {
  // Shared by both loops below, so live and remembered connections give the same kind of mapping
  // and count alike.
  auto add = [&](VolumeAccess& volume) {
    status->SetStatusText(volume.GetDriveRoot());
    if (!AddNetworkDrive(volume))
      return false;
    status->IncrementStatus();
    return true;
  };
  // The logged-on user's connections are live drives and can be enumerated as such. Those of a
  // profile in another hive are not connected here, so they are read from its registry entries
  // instead.
  if (user_root == win::HKEY_CURRENT_USER) {
    for (VolumeAccessIterator drives; drives.IsValid() && !status->IsCancelled(); drives.Next()) {
      VolumeAccess volume = drives.Current();
      if (volume.Type() == VolumeAccess::kRemote && !add(volume))
        return false;
    }
  } else {
    for (PersonalVolumeAccessIterator drives(user_root); drives.IsValid() && !status->IsCancelled();
         drives.Next()) {
      if (!add(drives.GetVolume()))
        return false;
    }
  }
  return !status->IsCancelled();
}

bool ServerPathMap::InitializeUserFolders(const StatusPtr& status, win::HKEY user_root) {
  return AddShellFolders(status, user_root, false);
}

bool ServerPathMap::AddShellFolders(const StatusPtr& status, win::HKEY user_root, bool all_users) {
  for (std::int32_t id = PathMapping::kShellFolderIdBase;
       id < PathMapping::kShellFolderIdBase + 40 && !status->IsCancelled(); ++id) {
    // The base is 64, so id 86 gives 22, an all-users folder taken only when all_users is true,
    // and id 80 gives 16, taken only when it is false.
    const int csidl = id - PathMapping::kShellFolderIdBase;
    if (IsAllUsersShellFolder(csidl) != all_users)
      continue;
    const FilePath folder = FilePath::GetSpecialFolder(csidl, user_root);
    // A folder this system or user does not have is left out and is no error.
    if (folder.IsEmpty())
      continue;
    status->SetStatusText(folder.GetString());
    if (!AddFolder(id, folder))
      return false;
    status->IncrementStatus();
  }
  return !status->IsCancelled();
}
