/*
 * Finds one special folder, chosen by its CSIDL, in each account profile, taking the path from the
 * profile's own path map. Mappings that are invalid or carry no id yield empty strings, so callers
 * can pass any iterator.
 */
#include "engine/files/kyv_special_folder_file_list.h"

#include "engine/accounts/account_profile_context.h"
#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_mapping.h"

namespace {

bool IsProfileEntry(const AccountProfileMap::Iterator& mapping) {
  // Validity comes first, since only a valid iterator has a mapping to ask for its id.
  return mapping.IsValid() && mapping.GetMapping().GetId() != AccountProfileMapping::kNoId;
}

}  // namespace

KYVSpecialFolderFileList::KYVSpecialFolderFileList(ExecutorThread* executor,
                                                   AccountProfileManager* profiles,
                                                   int csidl)
    : SpecialFolderFileList(profiles, csidl), executor_(executor) {}

bool KYVSpecialFolderFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone =
      std::make_unique<KYVSpecialFolderFileList>(executor_, GetAccountProfileManager(), GetCsidl());
  // The clone is built from the same executor, profiles and CSIDL; the exclusions are not
  // constructor arguments and must be passed on separately.
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

std::string KYVSpecialFolderFileList::GetProfileFolderPath(
    const AccountProfileMap::Iterator& mapping) {
  if (!IsProfileEntry(mapping) || mapping.GetMapping().GetSourceAccount().GetString().empty() ||
      !executor_ || !GetAccountProfileManager())
    return std::string();
  // The profile's path map may only be complete while the profile is selected.
  const StatusPtr status(new Status(0, 100));
  // Has to stay in scope until the path is copied into the returned string, so the lookup below
  // runs with the profile selected.
  AccountProfileContext selected(status, *executor_, PathMapPtr(),
                                 GetAccountProfileManager()->GetAccountProfileMap(status, true),
                                 mapping);
  const PathMapPtr& folders = mapping.GetMapping().GetPathMap();
  if (!folders)
    return std::string();
  // Shell folders are keyed by base plus CSIDL; a folder the map lacks gives an empty path.
  const PathMap::Iterator folder = folders->Find(PathMapping::kShellFolderIdBase + GetCsidl());
  return folder.IsValid() ? folder.GetMapping()->GetSourcePath().GetString() : std::string();
}

std::string KYVSpecialFolderFileList::GetProfileFolderName(
    const AccountProfileMap::Iterator& mapping) {
  if (!IsProfileEntry(mapping))
    return std::string();
  // Profile 7 gives "7?" followed by the folder's key, so names from different profiles stay
  // distinct.
  return std::to_string(mapping.GetMapping().GetId()) + "?" + GetKey();
}
