/*
 * Keeps several serialized objects in one file behind a table of their positions, so that each can
 * be reached by itself. When storing, Attach() reserves the table with zeros, WriteObject() notes
 * where each object begins, and Close() goes back to fill the table in. When loading, Attach()
 * reads the table and narrows the wanted bits to the objects present. Seek() moves file_ beneath
 * the archive's buffer, so the archive is flushed around it, and SetFile() has to come before any
 * seek.
 */
#include "engine/request/object_list_file.h"

#include <exception>

#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"

TObjectListFile::TObjectListFile(std::uint32_t wanted) : wanted_(wanted) {}

TObjectListFile::~TObjectListFile() = default;

void TObjectListFile::Attach(std::unique_ptr<mfc::CArchive> archive) {
  archive_ = std::move(archive);
  mfc::CArchive& archive_ref = *archive_;
  if (archive_ref.IsStoring()) {
    // The file position does not count bytes still in the archive's buffer, so these go out first.
    archive_ref.Flush();
    table_position_ = static_cast<std::int32_t>(archive_ref.GetFile()->GetPosition());
    table_.fill(0);
    for (std::int32_t entry : table_)
      archive_ref << static_cast<win::LONG>(entry);
    archive_ref.Flush();
    return;
  }
  table_position_ = static_cast<std::int32_t>(archive_ref.GetFile()->GetPosition());
  for (int i = 0; i < kObjectCount; ++i) {
    win::LONG entry = 0;
    archive_ref >> entry;
    // Entry i belongs to bit i: index 3 is tested with 1 << 3 = 8.
    const std::uint32_t bit = 1u << i;
    if (entry != 0 && (wanted_ & bit) != 0) {
      table_[i] = entry;
    } else {
      table_[i] = 0;
      wanted_ &= ~bit;
    }
  }
}

bool TObjectListFile::Close() {
  if (!archive_)
    return true;
  if (archive_->IsStoring()) {
    archive_->Flush();
    // The final table is as long as the reserved one and overwrites exactly those zeros.
    Seek(table_position_, mfc::CFile::begin);
    for (std::int32_t entry : table_)
      *archive_ << static_cast<win::LONG>(entry);
    archive_->Flush();
  }
  archive_.reset();
  return true;
}

std::int64_t TObjectListFile::Seek(std::int64_t offset, unsigned origin) {
  return static_cast<std::int64_t>(file_->Seek(offset, origin));
}

bool TObjectListFile::IsWanted(int index) const {
  // The range test comes first, as it keeps the shift within the width of the mask.
  return index >= 0 && index < kObjectCount && (wanted_ & (1u << index)) != 0;
}

bool TObjectListFile::HasObject(int index) const {
  return archive_ && IsWanted(index) && table_[index] != 0;
}

mfc::CArchive* TObjectListFile::GetObjectArchive(int index) {
  if (!HasObject(index))
    return nullptr;
  archive_->Flush();
  if (Seek(table_[index], mfc::CFile::begin) != table_[index])
    return nullptr;
  return archive_.get();
}

bool TObjectListFile::ReadObject(int index, mfc::CObject& object) {
  try {
    mfc::CArchive* archive = GetObjectArchive(index);
    if (!archive)
      return false;
    object.Serialize(*archive);
    archive->Flush();
    return true;
  } catch (const std::exception&) {
    // A broken object is skipped; the others stay readable.
    return false;
  }
}

bool TObjectListFile::WriteObject(int index, mfc::CObject& object) {
  // An object nobody asked for counts as written, so callers can offer all of them.
  if (!IsWanted(index))
    return true;
  if (!archive_)
    return false;
  try {
    archive_->Flush();
    const std::int64_t position = static_cast<std::int64_t>(archive_->GetFile()->GetPosition());
    // Zero marks an absent object in the table, so it cannot serve as a position.
    if (position == 0 || position == -1)
      return false;
    table_[index] = static_cast<std::int32_t>(position);
    object.Serialize(*archive_);
    archive_->Flush();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TObjectListFile::SetFile(std::unique_ptr<mfc::CFile> file) {
  file_ = std::move(file);
}

std::unique_ptr<mfc::CFile> TObjectListFile::TakeFile() {
  return std::move(file_);
}

std::unique_ptr<mfc::CArchive> TObjectListFile::TakeArchive() {
  return std::move(archive_);
}
