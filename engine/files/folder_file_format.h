// The format of a folder, "fldr": its attributes and times, no streams. Applying creates the
// folder and its missing parents first.
#ifndef ENGINE_FILES_FOLDER_FILE_FORMAT_H_
#define ENGINE_FILES_FOLDER_FILE_FORMAT_H_

#include "engine/files/file_format.h"

class FolderFileFormat : public FileFormat {
 public:
  bool IsCompressible() const override;
  // Records of anything but a file.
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

#endif  // ENGINE_FILES_FOLDER_FILE_FORMAT_H_
