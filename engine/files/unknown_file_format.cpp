#include "engine/files/unknown_file_format.h"

#include "engine/storage/file_kyv.h"
#include "shared/process/status.h"

bool UnknownFileFormat::Matches(const FileKYV& record) const {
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
  if (status)
    return ApplyData(*status, destination, record, storage);
  Status own(0, 100);
  return ApplyData(own, destination, record, storage);
}

bool UnknownFileFormat::Store(Status* status,
                              const FilePath& source,
                              const FileKYV& record,
                              const PathMapPtr& /*path_map*/,
                              Storage& storage) {
  if (status)
    return StoreData(*status, source, record, storage);
  Status own(0, 100);
  return StoreData(own, source, record, storage);
}
