// A file format for the files whose extension matches a wild card: stored as the default format
// does ("file"), with its own answers to whether it is compressed and restores attributes.
#ifndef ENGINE_FILES_KNOWN_FILE_FORMAT_H_
#define ENGINE_FILES_KNOWN_FILE_FORMAT_H_

#include "engine/files/unknown_file_format.h"
#include "shared/paths/wild_card_string.h"

class KnownFileFormat : public UnknownFileFormat {
 public:
  KnownFileFormat(const WildCardString& extension, bool restores_attributes, bool compressible);

  bool RestoresAttributes() const override { return restores_attributes_; }
  bool IsCompressible() const override { return compressible_; }
  // The record's extension against the wild card, case ignored.
  bool Matches(const FileKYV& record) const override;

  const WildCardString& GetExtension() const { return extension_; }

 private:
  WildCardString extension_;
  bool restores_attributes_;
  bool compressible_;
};

#endif  // ENGINE_FILES_KNOWN_FILE_FORMAT_H_
