// A catalog find for file entries: the tests of KYVFind and an attribute test, the file attribute
// byte under a mask compared with a value.
#ifndef ENGINE_STORAGE_FILE_KYV_FIND_H_
#define ENGINE_STORAGE_FILE_KYV_FIND_H_

#include <cstdint>
#include <string>

#include "engine/storage/kyv_find.h"

class FileKYVFind : public KYVFind {
 public:
  // The attribute value is kept as `attribute_value` AND `attribute_mask`.
  explicit FileKYVFind(std::uint32_t mask = 0,
                       std::uint32_t value = 0,
                       std::uint32_t attribute_mask = 0,
                       std::uint32_t attribute_value = 0,
                       std::string pattern = {});
  FileKYVFind(const FileKYVFind& other) = default;

  // Entries of other kinds than FileKYV have no attributes and match only an empty mask.
  bool Matches(const KYV& entry) const override;
  KYVFindPtr Clone() const override;
  // Folders only: the KYVFind answer unless the attribute test asks for the directory attribute.
  bool IsContainersOnly() const override;
  void SetContainersOnly(bool on) override;
  void SetFoldersOnly(bool on);

  std::uint32_t GetAttributeMask() const { return attribute_mask_; }
  std::uint32_t GetAttributeValue() const { return attribute_value_; }

 private:
  std::uint32_t attribute_mask_;
  std::uint32_t attribute_value_;
};

#endif  // ENGINE_STORAGE_FILE_KYV_FIND_H_
