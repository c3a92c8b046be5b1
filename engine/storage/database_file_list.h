// The file list of the live machine read through the database-access server: its drives at the
// top level, else the entries of one folder, whose data stays on the machine.
#ifndef ENGINE_STORAGE_DATABASE_FILE_LIST_H_
#define ENGINE_STORAGE_DATABASE_FILE_LIST_H_

#include <memory>

#include "engine/storage/file_list.h"

class DatabaseAccessClient;
class Storage;

class DataBaseFileList : public FileList {
 public:
  // Neither is owned; `storage` (may be null) takes the fatal errors. File versions are read
  // when the server has capability 6 now.
  DataBaseFileList(DatabaseAccessClient* client, Storage* storage);

  bool Clone(std::unique_ptr<FileList>& list) const override;
  // A missing folder lists empty; a failure in the middle of a folder fails the listing.
  bool Load(ListStatus& status, const FilePath& path) override;

 private:
  bool LoadDrives(ListStatus& status);
  bool LoadFolder(ListStatus& status, const FilePath& path);

  DatabaseAccessClient* client_;
  bool with_versions_;
  Storage* storage_;
};

#endif  // ENGINE_STORAGE_DATABASE_FILE_LIST_H_
