/*
 * Accepts records by a flag alone and passes their apply and store calls to ApplyData and
 * StoreData, returning their result unchanged and ignoring the path map.
 */
#include "engine/files/unknown_file_format.h"

#include "engine/storage/file_kyv.h"

bool UnknownFileFormat::Matches(const FileKYV& record) const {
  // The name plays no part, so a flagged record with the extension "url" matches here as well as
  // in URLShortcutFileFormat.
  return record.HasFlags(KYV::kValue);
}

std::uint32_t UnknownFileFormat::GetFormatTag() const {
  return kFileTag;
}

bool UnknownFileFormat::Apply(Status* status,
                              const FilePath& destination,
                              const FileKYV& record,
                              const PathMapPtr& /*path_map*/,
                              Storage& storage) {
  return ApplyData(status, destination, record, storage);
}

bool UnknownFileFormat::Store(Status* status,
                              const FilePath& source,
                              const FileKYV& record,
                              const PathMapPtr& /*path_map*/,
                              Storage& storage) {
  return StoreData(status, source, record, storage);
}
