/*
 * Handles folders through the same store and apply calls as other formats, leaving their data to
 * the base class's StoreData and ApplyData. The path map is not used in either direction.
 */
#include "engine/files/folder_file_format.h"

#include "engine/storage/file_kyv.h"
#include "shared/files/file_helpers.h"
#include "shared/paths/file_path.h"

bool FolderFileFormat::IsCompressible() const {
  return false;
}

bool FolderFileFormat::Matches(const FileKYV& record) const {
  // The kValue flag alone decides; name and extension play no part.
  return !record.HasFlags(KYV::kValue);
}

std::uint32_t FolderFileFormat::GetFormatTag() const {
  return kFolderTag;
}

bool FolderFileFormat::Apply(Status* status,
                             const FilePath& destination,
                             const FileKYV& record,
                             const PathMapPtr& /*path_map*/,
                             Storage& storage) {
  // The folder has to exist before its data can be applied to it, so a failed creation returns
  // false without calling ApplyData.
  if (!CreateFolderPath(destination.GetString()))
    return false;
  return ApplyData(status, destination, record, storage);
}

bool FolderFileFormat::Store(Status* status,
                             const FilePath& source,
                             const FileKYV& record,
                             const PathMapPtr& /*path_map*/,
                             Storage& storage) {
  return StoreData(status, source, record, storage);
}
