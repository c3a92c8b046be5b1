// The process's file formats: an ordered list that a file record's format is chosen from, then the
// folder format and the default format. The list holds the shortcut and Internet shortcut formats,
// then one uncompressed format per extension of the option "Uncompressable List" that no earlier
// format handles; the option is read once, when the list is made.
#ifndef ENGINE_FILES_FILE_FORMAT_LIST_H_
#define ENGINE_FILES_FILE_FORMAT_LIST_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/files/folder_file_format.h"
#include "engine/files/unknown_file_format.h"

class FileFormatList {
 public:
  // Made on first use from the option; the first call must come before concurrent use.
  static FileFormatList& GetInstance();

  // The list for `uncompressable`: extensions (wild cards allowed) separated by "|".
  explicit FileFormatList(const std::string& uncompressable);
  FileFormatList(const FileFormatList&) = delete;
  FileFormatList& operator=(const FileFormatList&) = delete;
  ~FileFormatList();

  // A file's format is the first of the list that matches it, else the default format; anything
  // else has the folder format.
  FileFormat& Select(const FileKYV& record);

  const std::vector<std::unique_ptr<FileFormat>>& GetFormats() const { return formats_; }
  UnknownFileFormat& GetDefaultFormat() { return default_format_; }
  FolderFileFormat& GetFolderFormat() { return folder_format_; }

 private:
  std::vector<std::unique_ptr<FileFormat>> formats_;
  FolderFileFormat folder_format_;
  UnknownFileFormat default_format_;
};

// The format of `record` from the process's list.
FileFormat& SelectFileFormat(const FileKYV& record);

#endif  // ENGINE_FILES_FILE_FORMAT_LIST_H_
