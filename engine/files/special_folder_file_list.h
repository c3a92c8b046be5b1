// The file list of one special folder ("My Documents" and the like), chained behind a live
// machine's list so that the folder shows beside the drives: at the top level its pseudo entry
// ("\\SpecialFolder?Personal"), below it one entry per selected account profile, titled with the
// profile's name ("james' Documents"). Nothing is listed further down.
#ifndef ENGINE_FILES_SPECIAL_FOLDER_FILE_LIST_H_
#define ENGINE_FILES_SPECIAL_FOLDER_FILE_LIST_H_

#include <memory>
#include <string>

#include "engine/accounts/account_profile_map.h"
#include "engine/storage/file_list.h"

class AccountProfileManager;

class SpecialFolderFileList : public FileList {
 public:
  // `profiles` is the executor's account-profile manager, which the list does not own.
  SpecialFolderFileList(AccountProfileManager* profiles, int csidl);

  // A new empty list of the same folder and profiles, sharing this list's exclusions.
  bool Clone(std::unique_ptr<FileList>& list) const override;
  // The pseudo entry for the top level, the profile entries for the pseudo path, nothing below
  // it; false for any other path or when the status was cancelled.
  bool Load(ListStatus& status, const FilePath& path) override;

  // Where this folder of the profile of `mapping` lies, and its special-folder name
  // ("3?Personal"); both empty here, and for a mapping that is not valid.
  virtual std::string GetProfileFolderPath(const AccountProfileMap::Iterator& mapping);
  virtual std::string GetProfileFolderName(const AccountProfileMap::Iterator& mapping);

  AccountProfileManager* GetAccountProfileManager() const { return profiles_; }
  int GetCsidl() const { return csidl_; }
  const std::string& GetKey() const { return key_; }

 private:
  void ListProfileFolders(ListStatus& status);

  AccountProfileManager* profiles_;
  int csidl_;
  std::string key_;
  std::string title_;
  std::string owner_title_format_;
};

#endif  // ENGINE_FILES_SPECIAL_FOLDER_FILE_LIST_H_
