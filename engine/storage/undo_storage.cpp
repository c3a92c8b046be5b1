/*
 * Stores the prior state of changed items in the undo file and decides, when undoing, whether an
 * item is kept, restored or deleted. AddIndex writes either a full slot, made of a position and a
 * reference count, or only the position of an earlier slot; Write then stores data just for a full
 * one. The catalogs remember in memory where an item's slot lies and how often it was recorded.
 * ReleaseReference reads the slots back and counts them down. Archive and file share one position,
 * so the archive is flushed before the file is moved directly.
 */
#include "engine/storage/undo_storage.h"

#include <utility>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/executor/executor_command.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_kyv.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/files/talvora_file.h"
#include "shared/logs/log.h"
#include "shared/logs/log_manager.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr std::uint32_t kRootFlags = KYV::kHasLocation | KYV::kHasCounter;

// One step of a reference count: away from zero for a created item (negative), else up.
std::int16_t Stepped(std::int16_t count, bool deleting) {
  // A changed item counts 0, 1, 2. A created one goes from 0 to -1, and a later change takes it on
  // to -2, so the sign keeps telling that it did not exist before.
  return deleting || count < 0 ? static_cast<std::int16_t>(count - 1)
                               : static_cast<std::int16_t>(count + 1);
}

}  // namespace

UndoStorage::UndoStorage(const UndoStorageParameters& parameters)
    : archive_(parameters.GetArchive()) {
  SetLog(parameters.GetLog());
  MakeCatalogs();
  // The size limit matters only for writing, where Write tests it against the file's position.
  if (archive_ && archive_->IsStoring() && GetFile())
    RefreshSizeLimit();
}

UndoStorage::~UndoStorage() = default;

// Both catalogs are installed together after both roots were created. If that fails the storage
// has neither, and FindEntry finds nothing.
void UndoStorage::MakeCatalogs() {
  LogManager* logs = LogManager::GetInstance();
  Log* event_log = logs ? &logs->GetEventLog() : nullptr;
  try {
    FileCatalogPtr files(new FileCatalog(nullptr, true));
    ValueCatalogPtr values(new ValueCatalog(nullptr, true));
    files->SetLog(event_log);
    values->SetLog(event_log);
    if (!files->Create(
            FileKYV("<root>", kRootFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute)) ||
        !values->Create(ValueKYV("<root>", kRootFlags))) {
      return;
    }
    SetFileCatalog(files);
    SetValueCatalog(values);
  } catch (const mfc::CMemoryException&) {
    LogLine("memory exception", 1);
  } catch (const mfc::CArchiveException& e) {
    LogLine(FormatString("bad catalogs = %d", e.m_cause), 1);
  }
}

void UndoStorage::LogLine(const std::string& text, int level) {
  if (Log* log = GetLog())
    log->Write(text, level);
}

PathMapPtr UndoStorage::GetPathMap() {
  return PathMapPtr();
}

bool UndoStorage::IsOpenForReading() {
  return archive_ && archive_->IsLoading();
}

TalvoraFile* UndoStorage::GetFile() {
  return archive_ ? dynamic_cast<TalvoraFile*>(archive_->GetFile()) : nullptr;
}

std::int64_t UndoStorage::FilePosition() {
  // Bytes still in the buffer are not in the file's position: with the file at 4096 and 100 bytes
  // buffered for writing, the true position is 4196.
  archive_->Flush();
  return static_cast<std::int64_t>(archive_->GetFile()->GetPosition());
}

bool UndoStorage::SeekInside(std::int64_t position) {
  mfc::CFile& file = *archive_->GetFile();
  archive_->Flush();
  const auto length = static_cast<std::int64_t>(file.GetLength());
  const bool inside = position >= 0 && position <= length;
  // A position outside the file goes to its end instead, where a read finds nothing; seeking
  // beyond it and writing would grow the file. The end itself counts as inside.
  file.Seek(inside ? position : length, mfc::CFile::begin);
  return inside;
}

void UndoStorage::WriteCountAt(std::int64_t slot, std::int16_t count) {
  mfc::CFile& file = *archive_->GetFile();
  archive_->Flush();
  const auto resume_at = static_cast<win::LONGLONG>(file.GetPosition());
  // Skips the slot's 8-byte position. The count goes low byte first, so -2 is written as FE FF,
  // and the file then returns to where it was.
  file.Seek(slot + 8, mfc::CFile::begin);
  const win::BYTE bytes[2] = {static_cast<win::BYTE>(count & 0xFF),
                              static_cast<win::BYTE>((count >> 8) & 0xFF)};
  file.Write(bytes, sizeof bytes);
  file.Seek(resume_at, mfc::CFile::begin);
}

// An empty container means the root. Whatever is missing on the way gives a null pointer, so
// callers need not test an iterator for validity.
KYVConstIteratorPtr UndoStorage::FindEntry(int kind, const Path& container, const KYV& entry) {
  KYVCatalogPtr catalog = GetCatalog(kind);
  if (!catalog)
    return KYVConstIteratorPtr();
  KYVConstIteratorPtr parent =
      container.IsEmpty() ? catalog->GetRootIterator() : catalog->Find(container, 0, true, false);
  if (!parent || !parent->IsValid())
    return KYVConstIteratorPtr();
  KYVConstIteratorPtr found = parent->FindChild(entry);
  return found && found->IsValid() ? found : KYVConstIteratorPtr();
}

KYVChangeIteratorPtr UndoStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  if (!archive_ || archive_->IsLoading())
    return Storage::AddIndex(kind, container, entry);
  // A full slot holds its own position, which is how it is told from a reference. An item first
  // recorded at 1000 writes 1000 and count 1, then its data; recorded again at 3000, it writes
  // just 1000 there, and the count at 1008 becomes 2.
  const std::int64_t here = FilePosition();
  KYVChangeIteratorPtr change;
  std::int16_t count;
  KYVConstIteratorPtr existing = FindEntry(kind, container, entry);
  if (!existing) {
    count = Stepped(entry.GetCounter(), deleting_);
    change = AddCatalogEntry(kind, container, entry);
    if (change && change->IsValid()) {
      KYV& added = change->Get();
      added.SetCounter(count);
      added.SetDataLocation(static_cast<std::uint64_t>(here));
      added.SetFlags(kRootFlags, true);
    }
    *archive_ << here << count;
    data_follows_ = true;
  } else {
    change = existing->GetChangeIterator();
    KYV& held = change->Get();
    count = Stepped(held.GetCounter(), deleting_);
    held.SetCounter(count);
    held.SetFlags(kRootFlags, true);
    // An entry can be in the catalog without data of its own. Its first record then gets a full
    // slot, like a new item.
    if (held.GetDataLocation() == KYV::kNoData) {
      held.SetDataLocation(static_cast<std::uint64_t>(here));
      *archive_ << here << static_cast<std::int16_t>(count);
      data_follows_ = true;
    } else {
      *archive_ << static_cast<std::int64_t>(held.GetDataLocation());
      // The state saved first is the one to return to, so data offered for a later record is not
      // wanted.
      data_follows_ = false;
      WriteCountAt(static_cast<std::int64_t>(held.GetDataLocation()), count);
    }
  }
  LogLine(FormatString("Undo Addindex for %s, %s, ref = %i", container.GetString().c_str(),
                       entry.GetName().c_str(), count),
          3);
  // RecordCreatedItem reads this to learn whether the item was recorded for the first time.
  last_count_ = count;
  return change;
}

bool UndoStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  if (!archive_ || !entry || !entry->IsValid())
    return false;
  return SeekInside(static_cast<std::int64_t>(entry->Get().GetDataLocation()));
}

// Returns the distance moved, or 0 when the target lies outside the file, which is then at its
// end.
std::int64_t UndoStorage::SeekTo(std::int64_t distance) {
  if (!archive_)
    return 0;
  return SeekInside(FilePosition() + distance) ? distance : 0;
}

bool UndoStorage::Flush() {
  if (archive_)
    archive_->Flush();
  return true;
}

mfc::CArchive* UndoStorage::OpenObjectForReading(int) {
  return archive_;
}

mfc::CArchive* UndoStorage::OpenObjectForWriting(int) {
  return archive_;
}

// Access denied reads as 0 bytes without an error being set. Archive exceptions are not caught
// here and reach the caller.
std::uint32_t UndoStorage::Read(void* buffer, std::uint32_t count) {
  if (!archive_)
    return 0;
  try {
    archive_->Flush();
    return archive_->Read(buffer, count);
  } catch (const mfc::CFileException& e) {
    if (e.m_cause != mfc::CFileException::accessDenied)
      SetError(static_cast<win::DWORD>(e.m_lOsError));
    return 0;
  }
}

bool UndoStorage::Write(const void* buffer, std::uint32_t count) {
  // Reports success without writing, so a caller can offer an item's data each time without
  // knowing that it was saved before.
  if (!data_follows_)
    return true;
  if (!archive_ || archive_->IsLoading())
    return false;
  try {
    // The limit is held against the position after the write: at 900 with a limit of 1000, 100
    // bytes still fit and 101 do not.
    if (static_cast<win::ULONGLONG>(FilePosition()) + count > GetSizeLimit()) {
      const win::DWORD reason = GetSizeLimitReason().GetError();
      win::SetLastError(reason);
      SetError(reason);
      return false;
    }
    archive_->Write(buffer, count);
    // Tells the recorder that the file must reach the disk before the change goes ahead.
    saved_state_ = true;
    return true;
  } catch (const mfc::CFileException& e) {
    if (e.m_cause != mfc::CFileException::accessDenied)
      SetError(static_cast<win::DWORD>(e.m_lOsError));
    return false;
  }
}

bool UndoStorage::TakeSavedState() {
  return std::exchange(saved_state_, false);
}

// A full slot with count 0. ReleaseReference answers it with kKeep, so nothing is restored or
// deleted.
void UndoStorage::WriteReference() {
  const std::int64_t here = FilePosition();
  *archive_ << here << static_cast<std::int16_t>(0);
}

// Writes its own position as a placeholder and returns it; PatchSectionPosition needs that value
// once the section's end is known.
std::int64_t UndoStorage::WriteSectionPosition() {
  const std::int64_t here = FilePosition();
  *archive_ << here;
  return here;
}

// Replaces the placeholder with the current end, low byte first, and goes back there so that
// writing continues behind the section.
void UndoStorage::PatchSectionPosition(std::int64_t at) {
  mfc::CFile& file = *archive_->GetFile();
  const std::int64_t end = FilePosition();
  file.Seek(at, mfc::CFile::begin);
  win::BYTE bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<win::BYTE>(static_cast<std::uint64_t>(end) >> (8 * i));
  file.Write(bytes, sizeof bytes);
  file.Seek(end, mfc::CFile::begin);
}

std::int64_t UndoStorage::ReadSectionPosition() {
  std::int64_t position = 0;
  *archive_ >> position;
  return position;
}

void UndoStorage::SeekToSection(std::int64_t position) {
  SeekInside(position);
}

UndoStorage::Release UndoStorage::ReleaseReference() {
  // Taken before the slot is read, because comparing the two tells a full slot from a reference.
  const std::int64_t slot_at = FilePosition();
  std::int64_t slot = 0;
  *archive_ >> slot;
  Release result = kKeep;
  mfc::CFile& file = *archive_->GetFile();
  // A slot outside the file is damage: the item is left as it is.
  if (slot < 0 || slot + kFullSlotSize > static_cast<std::int64_t>(file.GetLength()))
    return kKeep;
  // A counting pass leaves the counts alone and gets kKeep, so the pass that follows finds them
  // unchanged.
  if (!ExecutorCommand::IsCounting()) {
    archive_->Flush();
    // In a full slot the count comes next anyway; a reference has to go to the slot it names.
    if (slot != slot_at)
      file.Seek(slot + 8, mfc::CFile::begin);
    std::int16_t count = 0;
    *archive_ >> count;
    LogLine(FormatString("Ref = %i", count), 3);
    // The last reference decides and its count stays in the file as 1 or -1. An item recorded
    // three times goes from 3 to 2 and from 2 to 1, each with kKeep, and is restored at the third
    // release. A created one goes from -2 to -1 and is then deleted.
    if (count == 1) {
      result = kRestore;
    } else if (count == -1) {
      result = kDelete;
    } else if (count != 0) {
      count = static_cast<std::int16_t>(count > 0 ? count - 1 : count + 1);
      archive_->Flush();
      WriteCountAt(slot, count);
    }
    LogLine(FormatString("Post Ref = %i", count), 3);
  }
  archive_->Flush();
  // Leaves the file where the item's saved data begins, even when the slot was reached through a
  // reference.
  file.Seek(slot + kFullSlotSize, mfc::CFile::begin);
  return result;
}

// The path itself is tested too, then its parents up to the root's child. A level that is not in
// the catalog ends the walk with false.
bool UndoStorage::IsUnderCreatedTree(int kind, const Path& path) {
  KYVCatalogPtr catalog = GetCatalog(kind);
  if (!catalog)
    return false;
  for (Path level = path; level.HasRemainder(); level = level.GetParent()) {
    KYVConstIteratorPtr entry = catalog->Find(level, 0, false, false);
    if (!entry || !entry->IsValid())
      return false;
    if (entry->Get().HasFlags(KYV::kCreated))
      return true;
  }
  return false;
}

int UndoStorage::RecordCreatedItem(int kind,
                                   const Path& path,
                                   const std::optional<std::string>& name,
                                   int levels) {
  // Set only around AddIndex, where it makes the count step downwards and so marks the item as
  // created.
  deleting_ = true;
  // A value below the path, or the container the path names below its parent.
  const Path container = name ? path : path.GetParent();
  // Without a name, A\B\C is recorded as item C in container A\B. With a name, the path is the
  // container and the name is the item.
  const std::string item = name ? *name : path.GetLastComponent();
  const std::uint32_t flags = name ? KYV::kValue : 0;
  if (kind == KYVCatalog::kFileCatalog)
    AddIndex(kind, container, FileKYV(item, flags, name ? FileKYV::kNoType : FileKYV::kFolder));
  else
    AddIndex(kind, container, ValueKYV(item, flags));
  deleting_ = false;
  // Any other count means the item was recorded before, so no ancestor is marked for it again.
  if (last_count_ != -1)
    return -1;
  const int marked = MarkCreatedAncestor(kind, path, levels, 0);
  LogLine(FormatString("Delete paths %i returned %i", levels, marked), 3);
  return marked;
}

// For A\B\C with two levels the chain is C, B, A, so B is marked and the result is 2. A later
// A\B\D meets the marked B behind one entry and also returns 2, without marking anything. The
// result is 0 when nothing could be marked.
int UndoStorage::MarkCreatedAncestor(int kind, const Path& path, int levels, int depth) {
  KYVCatalogPtr catalog = GetCatalog(kind);
  if (!catalog)
    return 0;
  // The entries from the item up to the root's child, nearest first.
  std::vector<KYVConstIteratorPtr> chain;
  for (Path level = path; level.HasRemainder(); level = level.GetParent()) {
    KYVConstIteratorPtr entry = catalog->Find(level, 0, false, false);
    if (!entry || !entry->IsValid())
      break;
    // Below a created ancestor nothing more is marked: that ancestor goes whole.
    if (entry->Get().HasFlags(KYV::kCreated))
      return depth + static_cast<int>(chain.size()) + 1;
    chain.push_back(entry);
  }
  const int target = levels - depth;
  // Too few levels, or more than the catalog knows above the item, mark nothing.
  if (target < 1 || target > static_cast<int>(chain.size()))
    return 0;
  KYVChangeIteratorPtr change = chain[static_cast<std::size_t>(target - 1)]->GetChangeIterator();
  change->Get().SetFlags(KYV::kCreated, true);
  return levels;
}
