// The base of the lists that produce the entries of one folder of a machine: the live machine,
// the database storage, the other machine, the special folders.
#ifndef ENGINE_STORAGE_FILE_LIST_H_
#define ENGINE_STORAGE_FILE_LIST_H_

#include "engine/storage/file_kyv.h"
#include "engine/storage/kyv_excluded_list.h"
#include "shared/paths/file_path.h"

class FileList : public TKYVExcludedList<FileList, FileKYV, FilePath> {};

#endif  // ENGINE_STORAGE_FILE_LIST_H_
