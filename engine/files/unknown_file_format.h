// The default format of a file, "file": the file's contents and times as they are.
#ifndef ENGINE_FILES_UNKNOWN_FILE_FORMAT_H_
#define ENGINE_FILES_UNKNOWN_FILE_FORMAT_H_

#include "engine/files/file_format.h"

class UnknownFileFormat : public FileFormat {
 public:
  // Records of files.
  bool Matches(const FileKYV& record) const override;
  std::uint32_t GetFormatTag() const override;
  bool Apply(Status* status,
             const FilePath& destination,
             const FileKYV& record,
             const PathMapPtr& path_map,
             Storage& storage) override;
  bool Store(Status* status,
             const FilePath& source,
             const FileKYV& record,
             const PathMapPtr& path_map,
             Storage& storage) override;
};

#endif  // ENGINE_FILES_UNKNOWN_FILE_FORMAT_H_
