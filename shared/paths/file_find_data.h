// A found folder entry together with the folder it was found in.
#ifndef SHARED_PATHS_FILE_FIND_DATA_H_
#define SHARED_PATHS_FILE_FIND_DATA_H_

#include <string>

#include "platform/win/find_file.h"

class FileFindData : public win::WIN32_FIND_DATAA {
 public:
  FileFindData() : win::WIN32_FIND_DATAA{} {}
  FileFindData(const FileFindData&) = default;
  FileFindData& operator=(const FileFindData&) = default;

  const std::string& GetFolder() const { return folder_; }
  void SetFolder(const std::string& folder) { folder_ = folder; }
  bool IsValid() const { return !folder_.empty(); }
  // Folder, a backslash and the entry's file name.
  std::string GetFullPath() const;

 private:
  std::string folder_;
};

#endif  // SHARED_PATHS_FILE_FIND_DATA_H_
