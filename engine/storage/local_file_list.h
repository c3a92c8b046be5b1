// The file list of the live machine: its drives at the top level, else the entries of one folder,
// with the file version of programs and libraries.
#ifndef ENGINE_STORAGE_LOCAL_FILE_LIST_H_
#define ENGINE_STORAGE_LOCAL_FILE_LIST_H_

#include <memory>

#include "engine/storage/file_list.h"

class LocalFileList : public FileList {
 public:
  // A new empty list sharing this list's exclusions.
  bool Clone(std::unique_ptr<FileList>& list) const override;
  // False with the Win32 error on `status` for a missing folder or a failed enumeration, and
  // false when the status was cancelled; the entries listed so far stay.
  bool Load(ListStatus& status, const FilePath& path) override;

 private:
  bool LoadDrives(ListStatus& status);
  bool LoadFolder(ListStatus& status, const FilePath& path);
};

#endif  // ENGINE_STORAGE_LOCAL_FILE_LIST_H_
