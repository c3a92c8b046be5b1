/*
 * Holds a storage in one byte buffer with a current position, two catalogs and an array of
 * optional numbered objects. Create begins the writing phase, in which AddIndex ties a new entry
 * to the end of the buffer and moves the position there, so an entry is added before its data is
 * written. Reopen and Load pass the state through SerializeState, which sets reading_; from then
 * on Write refuses and SeekRecord leads back to an entry's data. At most one object archive is
 * open at a time, and FinishObject ends it before the state changes hands.
 */
#include "engine/testing/memory_storage.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/cached_storage.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/value_catalog.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"

namespace {

constexpr win::DWORD kTag = 0x4753544D;  // "MSTG"

void WriteBytes(mfc::CArchive& archive, const std::vector<std::uint8_t>& bytes) {
  archive << static_cast<std::uint64_t>(bytes.size());
  if (!bytes.empty())
    archive.Write(bytes.data(), static_cast<win::UINT>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(mfc::CArchive& archive) {
  std::uint64_t size = 0;
  archive >> size;
  std::vector<std::uint8_t> bytes;
  // Grown piece by piece: a damaged size runs into the end of the file, not out of memory.
  constexpr std::uint64_t kPiece = 1 << 20;
  while (size > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min(size, kPiece));
    const std::size_t at = bytes.size();
    bytes.resize(at + piece);
    // CArchive::Read reports a short read by its count and does not throw, so the count is
    // compared here.
    if (archive.Read(bytes.data() + at, static_cast<win::UINT>(piece)) != piece)
      throw mfc::CArchiveException(mfc::CArchiveException::endOfFile);
    size -= piece;
  }
  return bytes;
}

std::vector<std::uint8_t> ContentsOf(mfc::CMemFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
  // Writing left the file position at the end; without the seek the read would get nothing.
  file.SeekToBegin();
  if (!bytes.empty())
    file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

}  // namespace

MemoryStorage::MemoryStorage(const StorageParameters* parameters) {
  SetParameters(parameters);
  // The cast of a null pointer gives null, so a storage made without parameters has no file and
  // Open goes to Reopen.
  if (auto* own = dynamic_cast<const MemoryStorageParameters*>(parameters))
    file_ = own->GetFile();
}

MemoryStorage::~MemoryStorage() {
  FinishObject();
}

void MemoryStorage::Register() {
  StorageFactory::GetInstance().Register(
      "MemoryStorage",
      [](const StorageParameters& parameters) {
        return dynamic_cast<const MemoryStorageParameters*>(&parameters) != nullptr;
      },
      [](const StorageParameters& parameters) -> std::unique_ptr<Storage> {
        return std::make_unique<MemoryStorage>(&parameters);
      },
      false);
}

bool MemoryStorage::Close() {
  // Only the open flag drops; the data, catalogs and finished objects stay in memory.
  FinishObject();
  open_ = false;
  return true;
}

bool MemoryStorage::Create() {
  FinishObject();
  data_.clear();
  position_ = 0;
  objects_ = {};
  cache_block_.reset();
  cache_.reset();
  if (cached_)
    cache_ = std::make_unique<CachedStorage>(*this);
  MakeCatalogs();
  // Capability 6 is read at this moment, so a test sets it before Create; a later change does not
  // reach the root's flags.
  GetFileCatalog()->Create(FileKYV("<root>",
                                   kFileRootFlags | (HasCapability6() ? FileKYV::kHasVersion : 0),
                                   FileKYV::kFolder, FileKYV::kDirectoryAttribute));
  GetValueCatalog()->Create(ValueKYV("<root>", kValueRootFlags));
  CreateRecords();
  PropagatePathMap();
  reading_ = false;
  open_ = true;
  return true;
}

bool MemoryStorage::Open() {
  if (!file_.empty())
    return Load(file_);
  return Reopen();
}

bool MemoryStorage::Reopen() {
  // Both calls come before the state is written: the first moves an open object's bytes into
  // objects_, the second appends the cache block to data_.
  FinishObject();
  SaveCache();
  mfc::CMemFile file;
  {
    // The inner scope destroys the archive, which flushes its buffer into `file` before the file
    // is read from its start.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    SerializeState(archive);
  }
  file.SeekToBegin();
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    SerializeState(archive);
  } catch (const mfc::CException&) {
    return Fail(win::ERROR_INVALID_DATA);
  }
  return open_;
}

bool MemoryStorage::Save(const std::string& path) {
  FinishObject();
  SaveCache();
  try {
    mfc::CFile file(path, mfc::CFile::modeCreate | mfc::CFile::modeWrite);
    mfc::CArchive archive(&file, mfc::CArchive::store);
    SerializeState(archive);
    // Closed by hand inside the try, so that an error while flushing the last bytes is caught and
    // reported like one on opening.
    archive.Close();
    file.Close();
  } catch (const mfc::CFileException& e) {
    return Fail(static_cast<win::DWORD>(e.m_lOsError));
  }
  return true;
}

bool MemoryStorage::Load(const std::string& path) {
  FinishObject();
  try {
    mfc::CFile file(path, mfc::CFile::modeRead);
    mfc::CArchive archive(&file, mfc::CArchive::load);
    SerializeState(archive);
  } catch (const mfc::CFileException& e) {
    // CFileException derives from CException, so its handler stands first; otherwise the system's
    // error code would be lost to ERROR_INVALID_DATA.
    return Fail(static_cast<win::DWORD>(e.m_lOsError));
  } catch (const mfc::CException&) {
    return Fail(win::ERROR_INVALID_DATA);
  }
  return open_;
}

// Serves both directions: the loading half must read the fields in exactly the order in which the
// storing half writes them.
void MemoryStorage::SerializeState(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << kTag << static_cast<win::BYTE>(GetHeaderFlag1())
            << static_cast<win::BYTE>(GetVerifyChecksums());
    GetValueCatalog()->Serialize(archive);
    GetFileCatalog()->Serialize(archive);
    WriteBytes(archive, data_);
    // The offset is written even without a cache, as 0, to keep the layout fixed; the flag is
    // needed because 0 is also a possible offset.
    archive << static_cast<win::BYTE>(cache_block_.has_value()) << cache_block_.value_or(0);
    for (const auto& object : objects_) {
      // The presence byte tells an object written with no bytes from one that was not written.
      archive << static_cast<win::BYTE>(object.has_value());
      if (object)
        WriteBytes(archive, *object);
    }
    return;
  }
  win::DWORD tag = 0;
  win::BYTE multi_user = 0;
  win::BYTE verify = 0;
  archive >> tag >> multi_user >> verify;
  // Checked before the catalogs and data are replaced, so a file of another kind leaves them as
  // they were.
  if (tag != kTag)
    throw mfc::CArchiveException(mfc::CArchiveException::badSchema);
  MakeCatalogs();
  GetValueCatalog()->Serialize(archive);
  GetFileCatalog()->Serialize(archive);
  data_ = ReadBytes(archive);
  win::BYTE has_cache = 0;
  std::uint64_t cache_block = 0;
  archive >> has_cache >> cache_block;
  for (auto& object : objects_) {
    win::BYTE present = 0;
    archive >> present;
    object.reset();
    if (present)
      object = ReadBytes(archive);
  }
  SetHeaderFlag1(multi_user != 0);
  SetVerifyChecksums(verify != 0);
  position_ = 0;
  reading_ = true;
  open_ = GetValueCatalog()->Open() && GetFileCatalog()->Open();
  CreateRecords();
  PropagatePathMap();
  cache_block_.reset();
  cache_.reset();
  // An offset beyond the data leaves the storage without a cache and does not fail the load. A
  // usable one puts the position at the block before the cache loads, then back to 0.
  if (has_cache && cache_block <= data_.size()) {
    cache_block_ = cache_block;
    cache_ = std::make_unique<CachedStorage>(*this);
    position_ = cache_block;
    open_ = open_ && cache_->Load();
    position_ = 0;
  }
}

void MemoryStorage::SaveCache() {
  // An offset already set means the block is written, so Save followed by Reopen does not append a
  // second one.
  if (!cache_ || reading_ || cache_block_)
    return;
  // Taken before the cache writes: with 500 bytes of data the block begins at 500, and the size
  // grows afterwards.
  cache_block_ = data_.size();
  position_ = data_.size();
  cache_->Save();
}

Storage* MemoryStorage::GetCache() {
  return cache_.get();
}

void MemoryStorage::MakeCatalogs() {
  SetFileCatalog(FileCatalogPtr(new FileCatalog(nullptr, true)));
  SetValueCatalog(ValueCatalogPtr(new ValueCatalog(nullptr, true)));
}

KYVChangeIteratorPtr MemoryStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  if (!open_ || reading_)
    return AddCatalogEntry(kind, container, entry);
  // A copy of the entry's own kind keeps its fields; only the data location changes.
  KYVCatalogPtr catalog = GetCatalog(kind);
  if (!catalog)
    return KYVChangeIteratorPtr();
  KYVChangeIteratorPtr change = catalog->Change(container, entry);
  if (change && change->IsValid())
    change->Get().SetDataLocation(data_.size());
  // The position may have been moved back by SeekTo; returning it to the end makes the next Write
  // land where the entry points. With 120 bytes stored, both are 120.
  position_ = data_.size();
  return change;
}

bool MemoryStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  if (!open_ || !entry || !entry->IsValid())
    return Fail(win::ERROR_INVALID_PARAMETER);
  const std::uint64_t location = entry->Get().GetDataLocation();
  // A location equal to the size is accepted: an entry added last with no data written after it
  // points there.
  if (location > data_.size())
    return Fail(win::ERROR_SEEK);
  position_ = location;
  return true;
}

// Moves relative to the position and returns the distance moved, or 0 on failure with the position
// unchanged. At 10 of 50 bytes, -4 leads to 6, while 41 would lead to 51 and fails. Staying within
// the data also means a later Write leaves no gap.
std::int64_t MemoryStorage::SeekTo(std::int64_t distance) {
  const std::int64_t target = static_cast<std::int64_t>(position_) + distance;
  if (target < 0 || target > static_cast<std::int64_t>(data_.size())) {
    Fail(win::ERROR_SEEK);
    return 0;
  }
  position_ = static_cast<std::uint64_t>(target);
  return distance;
}

mfc::CArchive* MemoryStorage::OpenObjectForReading(int index) {
  if (!open_ || !reading_ || index < 0 || index >= kObjectCount || !objects_[index])
    return nullptr;
  // Reached only once the request is accepted, so a refused one leaves the current object open.
  FinishObject();
  std::vector<std::uint8_t>& bytes = *objects_[index];
  // The file works directly on the stored bytes without copying them, so they must stay in place
  // while the archive is open. The caller gets a pointer that lasts until the next object is
  // opened or FinishObject runs.
  object_file_ =
      std::make_unique<mfc::CMemFile>(bytes.data(), static_cast<win::UINT>(bytes.size()));
  object_archive_ = std::make_unique<mfc::CArchive>(object_file_.get(), mfc::CArchive::load);
  object_index_ = index;
  return object_archive_.get();
}

mfc::CArchive* MemoryStorage::OpenObjectForWriting(int index) {
  if (!open_ || reading_ || index < 0 || index >= kObjectCount || objects_[index])
    return nullptr;
  FinishObject();
  // Fills the slot at once, so a second request to write the same index gets null even before the
  // first is finished.
  objects_[index].emplace();
  object_file_ = std::make_unique<mfc::CMemFile>();
  object_archive_ = std::make_unique<mfc::CArchive>(object_file_.get(), mfc::CArchive::store);
  object_index_ = index;
  return object_archive_.get();
}

void MemoryStorage::FinishObject() {
  if (!object_archive_)
    return;
  if (object_archive_->IsStoring()) {
    // The archive buffers, so it is closed before the bytes are collected; it is also destroyed
    // before the file it points to.
    object_archive_->Close();
    objects_[object_index_] = ContentsOf(*object_file_);
  }
  object_archive_.reset();
  object_file_.reset();
  object_index_ = -1;
}

std::uint32_t MemoryStorage::Read(void* buffer, std::uint32_t count) {
  if (read_fault_ || !open_) {
    Fail(read_fault_.value_or(win::ERROR_INVALID_HANDLE));
    return 0;
  }
  // The inner minimum keeps the unsigned subtraction from wrapping should the position lie past
  // the end.
  const std::uint64_t available = data_.size() - std::min<std::uint64_t>(position_, data_.size());
  const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
  if (size > 0)
    std::memcpy(buffer, data_.data() + position_, size);
  position_ += size;
  // A short read still delivers what there is: at 8 of 10 bytes, a request for 5 copies 2, returns
  // 2 and sets ERROR_HANDLE_EOF.
  if (size < count)
    Fail(win::ERROR_HANDLE_EOF);
  return size;
}

bool MemoryStorage::Write(const void* buffer, std::uint32_t count) {
  if (write_fault_) {
    // A write that exceeds the budget stores nothing and leaves the budget alone: with 10 allowed,
    // a write of 6 passes, another 6 fails, and a write of 4 would still pass.
    if (write_budget_ < count)
      return Fail(*write_fault_);
    write_budget_ -= count;
  }
  if (!open_ || reading_)
    return Fail(win::ERROR_WRITE_FAULT);
  // Grows only for the part beyond the end; a write of 3 bytes at 2 of 10 replaces bytes 2 to 4
  // and keeps the size.
  if (position_ + count > data_.size())
    data_.resize(position_ + count);
  if (count > 0)
    std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return true;
}

// Returns false so that callers can report and leave in one statement; error 0 fails without
// touching the status.
bool MemoryStorage::Fail(win::DWORD error) {
  if (error != 0)
    SetError(error);
  return false;
}
