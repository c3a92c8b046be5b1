/*
 * Claims a record by its extension alone; the answers on attributes and compression are fixed at
 * construction and hold for every file it matches.
 */
#include "engine/files/known_file_format.h"

#include "engine/storage/file_kyv.h"

KnownFileFormat::KnownFileFormat(const WildCardString& extension,
                                 bool restores_attributes,
                                 bool compressible)
    : extension_(extension),
      restores_attributes_(restores_attributes),
      compressible_(compressible) {}

bool KnownFileFormat::Matches(const FileKYV& record) const {
  return extension_.Matches(record.GetExtension());
}
