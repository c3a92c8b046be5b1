// The accessor that stores one file or folder into its storage and applies one from it, through
// the item's file format. Applying copes with what plain copying cannot: a destination too long
// for the file system goes to "VRNL Truncated Files" at its root, and a destination in use is
// written beside itself and replaces the old file at the next restart.
#ifndef ENGINE_FILES_FILE_RECORD_H_
#define ENGINE_FILES_FILE_RECORD_H_

#include <cstddef>

#include "engine/storage/kyv_record.h"

class FileKYV;
class FilePath;

class FileRecord : public KYVRecord {
 public:
  // Paths from this length on are refused with ERROR_FILENAME_EXCED_RANGE.
  static constexpr std::size_t kTooLongPath = 259;

  explicit FileRecord(Storage& storage);

  // Reads the current item through its end, whatever its format tag.
  bool Verify(Status& status, bool check_checksums) override;

  // Writes the item at `source` at the storage's write position.
  bool Store(Status& status, const FilePath& source, const FileKYV& record);
  // Writes the item at the storage's read position to `destination`. Callers pass `truncated`
  // false; it is set on the retry into the truncated-files folder, which is not retried again.
  bool Apply(Status& status,
             const FilePath& destination,
             const FileKYV& record,
             bool truncated = false);
  // Writes the item at the storage's read position into "VRNL Truncated Files" at the root of
  // `destination`, under a free name, and logs where the too-long destination went.
  bool ApplyTruncated(Status& status, const FilePath& destination, const FileKYV& record);
  // Another process holds the destination file: it cannot be replaced now. Probes without
  // touching the file.
  bool IsFileInUse(const FilePath& destination);
  // Has `temporary` replace `destination` at the next restart; without the right to, the
  // destination moves aside to a ".del" name and the new file takes its place at once.
  bool ScheduleReplacement(Status& status, const FilePath& temporary, const FilePath& destination);

  // The map of applying and the map of storing.
  const PathMapPtr& GetPathMap() const { return GetApplyPathMap(); }
  const PathMapPtr& GetStoragePathMap() const { return GetStorePathMap(); }
};

#endif  // ENGINE_FILES_FILE_RECORD_H_
