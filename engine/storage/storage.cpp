/*
 * Supplies the default behaviour and shared state of a storage: capabilities are mostly off, and
 * optional steps succeed without doing anything or report that they did nothing. It holds the
 * catalogs, records, status, log, path map and I/O buffer that its other methods reach through
 * getters. Strings and buffers are serialized on top of Read and Write as a four-byte length
 * followed by the bytes. A path map reaches just the records that exist when it is set, so records
 * come first.
 */
#include "engine/storage/storage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/accounts/path_map.h"
#include "engine/files/file_record.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/key_record.h"
#include "engine/storage/storage_parameters.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "platform/win/error.h"
#include "shared/errors/system_error.h"
#include "shared/logs/log.h"
#include "shared/logs/log_manager.h"
#include "shared/paths/file_path.h"

namespace {

std::uint32_t ConfiguredIOBufferSize() {
  OptionsManager* options = OptionsManager::GetInstance();
  const std::int32_t option = options ? options->GetIntOption(option_names::kFileIOBufferSize) : 0;
  if (option <= 0)
    return Storage::kDefaultIOBufferSize;
  // Rounds up to a multiple of four: 1001 becomes 1004, while 1000 stays. The cast to unsigned
  // comes first, so adding 3 to the largest option cannot overflow.
  return (static_cast<std::uint32_t>(option) + 3) & ~std::uint32_t{3};
}

void ClearFlagInCatalog(const KYVCatalogPtr& catalog, std::uint32_t bit) {
  if (!catalog)
    return;
  KYVConstIteratorPtr root = catalog->GetRootIterator();
  if (!root || !root->IsValid())
    return;
  root->GetChangeIterator()->SetFlagsOfTree(bit, false, KYVFindPtr());
}

// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00. GetLength
// must mirror this exactly, or stored data can no longer be read.
void PutLength(std::uint8_t* bytes, std::uint32_t length) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
}

std::uint32_t GetLength(const std::uint8_t* bytes) {
  std::uint32_t length = 0;
  // The byte is widened to 32 unsigned bits before the shift, so a high byte of 0x80 or more does
  // not land in the sign bit of an int.
  for (int i = 0; i < 4; ++i)
    length |= std::uint32_t{bytes[i]} << (8 * i);
  return length;
}

}  // namespace

Storage::Storage() : status_(new Status(0, 100)), io_buffer_size_(ConfiguredIOBufferSize()) {}

Storage::~Storage() = default;

bool Storage::IsReady() {
  return true;
}

bool Storage::IsLocal() {
  return true;
}

bool Storage::HasCapability1() {
  return false;
}

bool Storage::HasCapability2() {
  return false;
}

bool Storage::HasCapability3() {
  return false;
}

bool Storage::CanEnumerateFiles() {
  return false;
}

bool Storage::CanEnumerateRegistry() {
  return false;
}

bool Storage::HasCapability6() {
  return false;
}

bool Storage::HasCapability7() {
  return false;
}

bool Storage::IsLiveMachine() {
  return false;
}

bool Storage::GetHeaderFlag1() {
  return header_flag1_;
}

bool Storage::GetVerifyChecksums() {
  return verify_checksums_;
}

void Storage::SetHeaderFlag1(bool on) {
  header_flag1_ = on;
}

void Storage::SetVerifyChecksums(bool on) {
  verify_checksums_ = on;
}

KYVChangeIteratorPtr Storage::AddIndex(int kind, const Path& container, const KYV& entry) {
  return AddCatalogEntry(kind, container, entry);
}

// The returned iterator is empty when the storage has no catalog of this kind, so callers have to
// test it.
KYVChangeIteratorPtr Storage::AddCatalogEntry(int kind, const Path& container, const KYV& entry) {
  KYVCatalogPtr catalog = GetCatalog(kind);
  if (!catalog)
    return KYVChangeIteratorPtr();
  return catalog->Change(container, entry);
}

void Storage::EndRecord() {}

bool Storage::Flush() {
  return true;
}

bool Storage::SwitchProfileContext(const AccountProfileMapping*) {
  return true;
}

void Storage::ClearFlag4() {
  ClearFlagInCatalog(GetCatalog(KYVCatalog::kFileCatalog), KYV::kApplied);
  ClearFlagInCatalog(GetCatalog(KYVCatalog::kValueCatalog), KYV::kApplied);
}

void Storage::ClearFlag8() {
  ClearFlagInCatalog(GetCatalog(KYVCatalog::kFileCatalog), KYV::kDataWritten);
  ClearFlagInCatalog(GetCatalog(KYVCatalog::kValueCatalog), KYV::kDataWritten);
}

void Storage::ReservedOperation() {}

std::int32_t Storage::GetCompressionUsage() {
  return 0;
}

FilePath Storage::ResolvePath(const FilePath& path) {
  return path;
}

bool Storage::CopyRecordFile(const FilePath& /*destination*/, bool /*fail_if_exists*/) {
  return false;
}

bool Storage::ReadRecordValue(RegistryValue& /*value*/) {
  return false;
}

bool Storage::StoreFileInPlace(const FilePath& /*path*/) {
  return false;
}

Log* Storage::GetLog() {
  return log_;
}

void Storage::SetLog(Log* log) {
  log_ = log;
}

PathMapPtr Storage::GetPathMap() {
  return path_map_;
}

// The map is passed on even when it is the one already held, so records created since the last
// call receive it too.
void Storage::SetPathMap(const PathMapPtr& map) {
  if (map.get() != path_map_.get())
    path_map_ = map;
  PropagatePathMap();
}

void Storage::PropagatePathMap() {
  const PathMapPtr map = GetPathMap();
  if (KYVRecord* file_record = GetFileRecord()) {
    file_record->SetApplyPathMap(map);
    file_record->SetStorePathMap(map);
  }
  if (ValueRecord* value_record = GetValueRecord()) {
    value_record->SetApplyPathMap(map);
    value_record->SetReadPathMap(map);
    value_record->SetStorePathMap(map);
  }
}

bool Storage::GetParameters(StorageParameters* parameters) {
  if (!parameters)
    return false;
  parameters->SetLog(GetLog());
  return true;
}

// Null parameters are accepted here and detach the log, whereas GetParameters fails on null.
bool Storage::SetParameters(const StorageParameters* parameters) {
  SetLog(parameters ? parameters->GetLog() : nullptr);
  return true;
}

KYVCatalogPtr Storage::GetCatalog(int kind) {
  // Every kind other than the file catalog selects the value catalog. Building the result from a
  // raw pointer shares ownership only if the object carries its own reference count, so these
  // pointers cannot simply become std::shared_ptr.
  if (kind == KYVCatalog::kFileCatalog)
    return KYVCatalogPtr(GetFileCatalog().get());
  return KYVCatalogPtr(GetValueCatalog().get());
}

FileCatalogPtr Storage::GetFileCatalog() {
  return file_catalog_;
}

ValueCatalogPtr Storage::GetValueCatalog() {
  return value_catalog_;
}

KYVRecord* Storage::GetFileRecord() {
  return file_record_.get();
}

KeyRecord* Storage::GetKeyRecord() {
  return key_record_.get();
}

ValueRecord* Storage::GetValueRecord() {
  return value_record_.get();
}

// The records keep to this storage, which owns them; calling this again destroys the earlier ones,
// so pointers obtained from the record getters become invalid.
bool Storage::CreateRecords() {
  SetFileRecord(std::make_unique<FileRecord>(*this));
  SetKeyRecord(std::make_unique<KeyRecord>(*this));
  SetValueRecord(std::make_unique<ValueRecord>(*this));
  return true;
}

bool Storage::Verify(ExecStatusProcessPtr process) {
  process.reset();
  return true;
}

// The buffer is allocated on first use and the same one is returned afterwards. It stays owned by
// the storage, and all users share its contents.
std::uint8_t* Storage::GetIOBuffer() {
  if (!io_buffer_)
    io_buffer_ = std::make_unique<std::uint8_t[]>(io_buffer_size_);
  return io_buffer_.get();
}

Storage* Storage::GetCache() {
  return nullptr;
}

void Storage::NoteUnreadableFile(const std::string& file, win::DWORD error) {
  // The first unreadable file wins: while its text is held, later calls change neither the text
  // nor the status.
  if (!unreadable_file_text_.empty())
    return;
  // Without a system error of its own (a medium that is not in its form, or was refused) the
  // file holds invalid data.
  if (error == 0 || error >= 0x80000000u)
    error = win::ERROR_INVALID_DATA;
  unreadable_file_text_ = "\"" + file + "\": " + SystemError(error).Message();
  if (LogManager* logs = LogManager::GetInstance()) {
    logs->GetEventLog().Write(unreadable_file_text_, 0);
    logs->GetDebugLog().Write(unreadable_file_text_, 0);
  }
  // An error already in the status is kept, since it came before this one. The text is stored and
  // logged either way.
  if (!status_->HasError())
    SetError(error);
}

std::vector<LeftOutItem> Storage::TakeLeftOutItems() {
  std::vector<LeftOutItem> items = left_out_->Take();
  // A storage may be its own cache; without the second test this call would then recurse without
  // end. Items of a separate cache follow the storage's own.
  if (Storage* cache = GetCache(); cache && cache != this) {
    for (LeftOutItem& item : cache->TakeLeftOutItems())
      items.push_back(std::move(item));
  }
  return items;
}

void Storage::DumpCatalogs() {
  Log* log = GetLog();
  if (!log || !log->IsActive() || log->GetLevel() < 3)
    return;
  for (int kind : {KYVCatalog::kValueCatalog, KYVCatalog::kFileCatalog}) {
    log->Write("Catalog = " + std::to_string(kind), 3);
    if (KYVCatalogPtr catalog = GetCatalog(kind))
      catalog->Dump(log, std::string());
  }
}

// A null status is replaced by a fresh one, so status_ can be used elsewhere without a null check.
void Storage::SetStatus(const StatusPtr& status) {
  if (!status) {
    status_ = StatusPtr(new Status(0, 100));
    return;
  }
  status_ = status;
}

void Storage::SetFileCatalog(const FileCatalogPtr& catalog) {
  file_catalog_ = catalog;
}

void Storage::SetValueCatalog(const ValueCatalogPtr& catalog) {
  value_catalog_ = catalog;
}

// A catalog whose type does not fit the kind fails the cast and leaves that slot empty, dropping
// the catalog held before.
void Storage::SetCatalog(int kind, const KYVCatalogPtr& catalog) {
  if (kind == KYVCatalog::kFileCatalog)
    SetFileCatalog(FileCatalogPtr(dynamic_cast<FileCatalog*>(catalog.get())));
  else
    SetValueCatalog(ValueCatalogPtr(dynamic_cast<ValueCatalog*>(catalog.get())));
}

void Storage::SetFileRecord(std::unique_ptr<KYVRecord> record) {
  file_record_ = std::move(record);
}

void Storage::SetKeyRecord(std::unique_ptr<KeyRecord> record) {
  key_record_ = std::move(record);
}

void Storage::SetValueRecord(std::unique_ptr<ValueRecord> record) {
  value_record_ = std::move(record);
}

bool Storage::WriteBuffer(const void* bytes, std::uint32_t length) {
  std::uint8_t prefix[4];
  PutLength(prefix, length);
  if (!Write(prefix, sizeof prefix))
    return false;
  // A zero length writes the prefix alone, so bytes may then be null. If the second write fails,
  // the prefix has already gone out.
  return length == 0 || Write(bytes, length);
}

bool Storage::WriteString(const std::string& text) {
  // The terminating zero is counted and stored: "abc" is written as 04 00 00 00 61 62 63 00, and
  // an empty string has length 1.
  return WriteBuffer(text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

bool Storage::ReadString(std::string& text) {
  std::uint8_t prefix[4];
  if (Read(prefix, sizeof prefix) != sizeof prefix)
    return false;
  const std::uint32_t length = GetLength(prefix);
  // The length comes from a file or a peer: read in pieces, so a false length costs no more than
  // the bytes that really come.
  std::string read;
  // With a 65536-byte I/O buffer, a length of 150000 is read as 65536, 65536 and 18928 bytes. A
  // short read at any piece fails the whole string.
  std::uint64_t left = length;
  std::vector<char> piece;
  while (left > 0) {
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(left, GetIOBufferSize()));
    piece.resize(size);
    if (Read(piece.data(), size) != size)
      return false;
    read.append(piece.data(), size);
    left -= size;
  }
  // The stored text ends with its zero; anything from the first zero on is not text.
  const std::size_t end = read.find('\0');
  if (end != std::string::npos)
    read.resize(end);
  // The caller's text is replaced only here, so a failed read leaves it as it was.
  text = std::move(read);
  return true;
}

bool Storage::ReadBuffer(void* buffer, std::uint32_t capacity) {
  std::uint8_t prefix[4];
  if (Read(prefix, sizeof prefix) != sizeof prefix)
    return false;
  const std::uint32_t length = GetLength(prefix);
  // A stored length of zero succeeds and leaves the caller's buffer untouched, without the zero
  // filling done below.
  if (length == 0)
    return true;
  // Data that does not fit is refused before any of it is read; only the prefix has been consumed,
  // so the stream now stands at the data.
  if (length > capacity)
    return false;
  if (!ReadExactly(buffer, length))
    return false;
  // The unused tail is cleared, so no old bytes remain there: 10 bytes read into a capacity of 16
  // leave the last 6 zero.
  std::memset(static_cast<std::uint8_t*>(buffer) + length, 0, capacity - length);
  return true;
}

// Splits a 64-bit count into pieces that fit the 32-bit size given to Read, none larger than the
// I/O buffer size. On failure the pieces already read remain in the buffer; a count of zero
// succeeds without reading.
bool Storage::ReadExactly(void* buffer, std::uint64_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    const std::uint32_t size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(count, GetIOBufferSize()));
    if (Read(bytes, size) != size)
      return false;
    bytes += size;
    count -= size;
  }
  return true;
}
