/*
 * Selects file entries by running the KYVFind tests first and then comparing the masked attribute
 * byte, where the directory bit narrows the find to folders.
 */
#include "engine/storage/file_kyv_find.h"

#include <utility>

#include "engine/storage/file_kyv.h"

// Value bits outside the mask are dropped, as Matches could never meet them: mask 0x10 with value
// 0x30 keeps 0x10.
FileKYVFind::FileKYVFind(std::uint32_t mask,
                         std::uint32_t value,
                         std::uint32_t attribute_mask,
                         std::uint32_t attribute_value,
                         std::string pattern)
    : KYVFind(mask, value, std::move(pattern)),
      attribute_mask_(attribute_mask),
      attribute_value_(attribute_value & attribute_mask) {}

bool FileKYVFind::Matches(const KYV& entry) const {
  if (!KYVFind::Matches(entry))
    return false;
  if (attribute_mask_ == 0)
    return true;
  const auto* file = dynamic_cast<const FileKYV*>(&entry);
  return file && (file->GetAttributes() & attribute_mask_) == attribute_value_;
}

KYVFindPtr FileKYVFind::Clone() const {
  return KYVFindPtr(new FileKYVFind(*this));
}

bool FileKYVFind::IsContainersOnly() const {
  if ((attribute_mask_ & FileKYV::kDirectoryAttribute) &&
      (attribute_value_ & FileKYV::kDirectoryAttribute))
    return true;
  return KYVFind::IsContainersOnly();
}

void FileKYVFind::SetContainersOnly(bool on) {
  KYVFind::SetContainersOnly(on);
  SetFoldersOnly(on);
}

// Turning it off takes the directory bit out of the attribute test, so that test passes files and
// folders alike; it does not select files.
void FileKYVFind::SetFoldersOnly(bool on) {
  if (on) {
    attribute_mask_ |= FileKYV::kDirectoryAttribute;
    attribute_value_ |= FileKYV::kDirectoryAttribute;
  } else {
    attribute_mask_ &= ~FileKYV::kDirectoryAttribute;
    attribute_value_ &= ~FileKYV::kDirectoryAttribute;
  }
}
