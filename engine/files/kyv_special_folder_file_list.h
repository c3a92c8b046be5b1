// The special-folder list the executor chains behind its storage's file list: it names each
// profile's folder after the profile's number ("3?Personal") and finds where the folder lies in
// the profile's path map.
#ifndef ENGINE_FILES_KYV_SPECIAL_FOLDER_FILE_LIST_H_
#define ENGINE_FILES_KYV_SPECIAL_FOLDER_FILE_LIST_H_

#include <memory>
#include <string>

#include "engine/files/special_folder_file_list.h"

class ExecutorThread;

class KYVSpecialFolderFileList : public SpecialFolderFileList {
 public:
  // Neither the executor nor its account-profile manager is owned.
  KYVSpecialFolderFileList(ExecutorThread* executor, AccountProfileManager* profiles, int csidl);

  bool Clone(std::unique_ptr<FileList>& list) const override;
  // The source path of the profile's folder mapping, looked up with the profile selected on the
  // executor; empty for a mapping that is not valid or has no such folder.
  std::string GetProfileFolderPath(const AccountProfileMap::Iterator& mapping) override;
  // The profile's number, "?" and the folder's key; empty for a mapping that is not valid.
  std::string GetProfileFolderName(const AccountProfileMap::Iterator& mapping) override;

 private:
  ExecutorThread* executor_;
};

#endif  // ENGINE_FILES_KYV_SPECIAL_FOLDER_FILE_LIST_H_
