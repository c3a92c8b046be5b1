/*
 * Load answers by path: the pseudo entry for an empty path, the profile entries for the pseudo
 * path, and an empty list for anything below it. ListProfileFolders walks the profile tree and
 * looks up each selected account in the profile map. The entry's folder name and location come
 * from two virtual methods that return empty texts here, so a derived list supplies those and its
 * own Clone, while the walk and the titles stay shared.
 */
#include "engine/files/special_folder_file_list.h"

#include "engine/accounts/account_profile_manager.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/special_folders.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/account_path.h"
#include "shared/paths/computer_name.h"
#include "shared/ui/resource_helpers.h"

namespace {

using Object = AccountProfileObject;

// The search resumes behind the inserted text, so a replacement is not searched again. `from` must
// not be empty, since an empty text is found at every position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Administrator and the default user are found by fixed ids, whatever their accounts are called.
// For others the SID decides, and the account name is used only when there is none.
AccountProfileMap::Iterator FindMapping(AccountProfileMap& map, const Object& profile) {
  switch (profile.GetSpecial()) {
    case Object::Administrator:
      return map.FindById(AccountProfileMapping::kAdministratorId);
    case Object::DefaultUser:
      return map.FindById(AccountProfileMapping::kDefaultUserId);
    case Object::NotSpecial:
      break;
  }
  if (!profile.GetSID().empty())
    return map.FindBySid(profile.GetSID(), true);
  return map.FindByAccount(AccountPath(profile.GetDomain(), profile.GetName()), map.Begin());
}

}  // namespace

// The titles are looked up with key_, so key_ must stay declared before them in the class.
SpecialFolderFileList::SpecialFolderFileList(AccountProfileManager* profiles, int csidl)
    : profiles_(profiles),
      csidl_(csidl),
      key_(GetSpecialFolderKey(csidl)),
      title_(GetSpecialFolderTitle(key_, false)),
      owner_title_format_(GetSpecialFolderTitle(key_, true)) {}

bool SpecialFolderFileList::Clone(std::unique_ptr<FileList>& list) const {
  auto clone = std::make_unique<SpecialFolderFileList>(profiles_, csidl_);
  ShareExclusions(*clone);
  list = std::move(clone);
  return true;
}

bool SpecialFolderFileList::Load(ListStatus& status, const FilePath& path) {
  GetEntries().clear();
  SetPath(path);
  SetSorted(false);
  const std::string pseudo_path = GetSpecialFolderPseudoPath(csidl_);
  if (path.IsEmpty()) {
    GetEntries().emplace_back(pseudo_path, KYV::kPresent, FileKYV::kSpecialFolder,
                              FileKYV::kDirectoryAttribute, title_, "0?" + key_);
  } else if (StringUtility::CompareNoCase(path.GetString(), pseudo_path) == 0) {
    ListProfileFolders(status);
  } else if (GetPathRoot(path.GetString()) != pseudo_path) {
    // A path under another root is refused, while one below the pseudo path succeeds with no
    // entries.
    return false;
  }
  return !status.IsCancelled();
}

std::string SpecialFolderFileList::GetProfileFolderPath(const AccountProfileMap::Iterator&) {
  return std::string();
}

std::string SpecialFolderFileList::GetProfileFolderName(const AccountProfileMap::Iterator&) {
  return std::string();
}

void SpecialFolderFileList::ListProfileFolders(ListStatus& status) {
  if (!profiles_)
    return;
  AccountProfileTreePtr tree = profiles_->GetAccountProfileTree(status.GetStatus(), true);
  AccountProfileMapPtr map = profiles_->GetAccountProfileMap(status.GetStatus(), true);
  OptionsManager* options = OptionsManager::GetInstance();
  // Without an options manager, orphan profiles are left out.
  const bool use_orphans =
      options && options->GetBoolOption(option_names::kUseOrphanAccountProfiles);
  const std::string computer = GetComputerNameText();
  for (AccountProfileTree::Walker walker(&tree->GetRoot());
       !walker.AtEnd() && !status.IsCancelled(); walker.Advance()) {
    const Object& profile = walker.Get()->value;
    if (profile.IsContainer() || profile.GetState() != Object::Selected ||
        (profile.IsOrphan() && !use_orphans))
      continue;
    const AccountProfileMap::Iterator mapping = FindMapping(*map, profile);
    std::string display_name = profile.GetName();
    // Accounts of this computer go by name alone: on "PC1", "PC1\ann" shows as "ann", but
    // "CORP\ann" keeps its domain.
    if (profile.GetSpecial() == Object::NotSpecial && profile.GetDomain() != computer)
      display_name = AccountPath(profile.GetDomain(), profile.GetName()).GetString();
    std::string record_name = display_name;
    // A backslash would split the record name as a path, so "CORP\ann" is recorded as "CORP_ann".
    ReplaceAll(record_name, "\\", "_");
    std::string title = FormatString(owner_title_format_.c_str(), display_name.c_str());
    // Shortens the possessive after a final s: "james's Documents" becomes "james' Documents".
    ReplaceAll(title, "s's", "s'");
    ReplaceAll(title, "S's", "S'");
    const std::uint32_t flags = KYV::kPresent | (profile.IsOrphan() ? FileKYV::kOrphanProfile : 0);
    GetEntries().emplace_back(record_name, flags, FileKYV::kSpecialFolder,
                              FileKYV::kDirectoryAttribute, title, GetProfileFolderName(mapping),
                              GetProfileFolderPath(mapping));
  }
}
