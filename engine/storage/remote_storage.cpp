/*
 * Moves the contents of items between two machines through RemoteStorageProtocol objects. For
 * reading, the catalogs are filled by remote lists, SeekRecord chooses an entry, and Read requests
 * it on first need and hands out the chunks as they arrive. For serving, Create advertises a
 * protocol, and Write gathers bytes into blocks that it sends while an item is being served. To
 * save waiting, the reader asks for the likely next file as soon as the current one has fully
 * arrived; next_ and next_protocol_ hold that guess until the next SeekRecord uses or cancels it.
 */
#include "engine/storage/remote_storage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/accounts/account_profile_protocol.h"
#include "engine/network/connection.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/key_record.h"
#include "engine/storage/kyv_record.h"
#include "engine/storage/remote_lists.h"
#include "engine/storage/remote_storage_command_block.h"
#include "engine/storage/remote_storage_parameters.h"
#include "engine/storage/remote_storage_protocol.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/logs/log.h"
#include "shared/logs/log_manager.h"

namespace {

constexpr std::uint32_t kRootFileFlags = 0x0C040000;
constexpr std::uint32_t kRootValueFlags = KYV::kPresent;
constexpr win::DWORD kItemNotSent = 30;
constexpr win::DWORD kNoCatalogs = win::ERROR_INVALID_DATA;
constexpr win::DWORD kWriteFailed = static_cast<win::DWORD>(-1);
// Entries after the current one looked at for the next file to ask for.
constexpr int kMostPassedOver = 8;
// Write's length that sends what is buffered.
constexpr std::uint32_t kSendBuffered = std::numeric_limits<std::uint32_t>::max();

// The next entry of the file's folder that is a file the walk will read, or none.
KYVConstIteratorPtr NextFileAfter(const KYVConstIteratorPtr& entry) {
  // The caller's iterator may only visit the entries of a find: this one visits the folder.
  KYVConstIteratorPtr next = entry->GetParent()->FindChild(entry->Get());
  // The fresh iterator must stand on the very same entry; otherwise its successors would say
  // nothing about the walk, and no guess is made.
  if (!next->IsValid() || !next->IsSamePosition(*entry))
    return KYVConstIteratorPtr();
  for (int passed = 0; passed < kMostPassedOver; ++passed) {
    // The iterator starts on the current entry, so it moves before it looks. The search gives up
    // after kMostPassedOver entries, which bounds its cost in a folder with few files to read.
    if (!next->Next().IsValid())
      return KYVConstIteratorPtr();
    const KYV& record = next->Get();
    if (record.HasFlags(KYV::kValue) && !record.HasFlags(KYV::kExcluded))
      return next;
  }
  return KYVConstIteratorPtr();
}

Log* ManagerEventLog() {
  LogManager* logs = LogManager::GetInstance();
  return logs ? &logs->GetEventLog() : nullptr;
}

}  // namespace

RemoteStorage::RemoteStorage(const RemoteStorageParameters& parameters)
    : reads_other_machine_(parameters.ReadsOtherMachine()) {
  SetLog(parameters.GetLog());
  CreateCatalogs();
}

RemoteStorage::~RemoteStorage() {
  EndRecord();
  // Each Open or Create raised the count, and only the Close that brings it to zero cleans up, so
  // the loop undoes them all.
  while (open_count_ > 0)
    Close();
  DropProtocol();
}

void RemoteStorage::Register() {
  StorageFactory::GetInstance().Register(
      "RemoteStorage",
      [](const StorageParameters& parameters) {
        return dynamic_cast<const RemoteStorageParameters*>(&parameters) != nullptr;
      },
      [](const StorageParameters& parameters) -> std::unique_ptr<Storage> {
        // The static cast relies on the test above, which accepts only parameters of this class.
        return std::make_unique<RemoteStorage>(
            static_cast<const RemoteStorageParameters&>(parameters));
      },
      true);
}

void RemoteStorage::CreateCatalogs() {
  if (!reads_other_machine_)
    return;
  try {
    FileCatalogPtr files(
        new FileCatalog(std::make_unique<RemoteFileList>(GetLeftOutItems()), false));
    ValueCatalogPtr values(new ValueCatalog(std::make_unique<RemoteValueList>(), false));
    files->SetLog(ManagerEventLog());
    values->SetLog(ManagerEventLog());
    files->Create(
        FileKYV("<root>", kRootFileFlags, FileKYV::kFolder, FileKYV::kDirectoryAttribute));
    values->Create(ValueKYV("<root>", kRootValueFlags));
    // The catalogs are installed only after both were created, so an exception in either one
    // leaves no half-filled pair; the handlers then clear both, and Open refuses to work without
    // them.
    SetFileCatalog(files);
    SetValueCatalog(values);
  } catch (const mfc::CArchiveException& e) {
    if (Log* log = GetLog())
      log->Write("bad catalogs = " + std::to_string(e.m_cause), 1);
    Close();
    SetFileCatalog(FileCatalogPtr());
    SetValueCatalog(ValueCatalogPtr());
  } catch (const mfc::CMemoryException&) {
    if (Log* log = GetLog())
      log->Write("memory exception", 1);
    Close();
    SetFileCatalog(FileCatalogPtr());
    SetValueCatalog(ValueCatalogPtr());
  }
}

bool RemoteStorage::CreateRecords() {
  Storage::CreateRecords();
  // Comes after the base class has made the records, so that the path map reaches them.
  PropagatePathMap();
  return true;
}

bool RemoteStorage::Open() {
  GetStatus()->SetErrorCode(0);
  if (!GetFileCatalog() || !GetValueCatalog()) {
    SetError(kNoCatalogs);
    return false;
  }
  // Opens are counted; the records are made by the first one and shared by those that follow.
  if (++open_count_ == 1)
    CreateRecords();
  return true;
}

bool RemoteStorage::Create() {
  GetStatus()->SetErrorCode(0);
  if (++open_count_ > 1)
    return true;
  CreateRecords();
  // This protocol works on the storage's own status, unlike the ones made for reading, which do
  // not share it.
  protocol_ = std::make_shared<RemoteStorageProtocol>(this, GetStatus());
  if (!protocol_->Advertise()) {
    protocol_.reset();
    // The count is taken back so that a later Create tries again instead of returning at once as
    // already open.
    --open_count_;
    SetError(win::ERROR_GRACEFUL_DISCONNECT);
    return false;
  }
  return true;
}

bool RemoteStorage::Close() {
  // Closing more often than opening does nothing, and the first test keeps the count from going
  // below zero. With two opens the first Close only lowers the count to 1.
  if (open_count_ <= 0 || --open_count_ > 0)
    return true;
  DropProtocol();
  if (next_protocol_)
    next_protocol_->Cancel();
  next_protocol_.reset();
  next_ = KYVConstIteratorPtr();
  // The reading side finishes with a request that names no entry, sent through a separate protocol
  // because the others are gone by now, and waits for it if it could be sent.
  if (reads_other_machine_) {
    auto cancel = std::make_shared<RemoteStorageProtocol>(nullptr, StatusPtr());
    if (cancel->RequestItem(KYVConstIteratorPtr()))
      cancel->WaitForCompletion();
  }
  record_ = KYVConstIteratorPtr();
  SetFileRecord(nullptr);
  SetKeyRecord(nullptr);
  SetValueRecord(nullptr);
  return true;
}

void RemoteStorage::DropProtocol() {
  if (protocol_)
    protocol_->Cancel();
  protocol_.reset();
}

// Makes `entry` the current item and drops what was left of the previous one. If the guess was
// "b.txt" and the caller now moves to "b.txt", the request already under way becomes the current
// protocol and Read sends none of its own; for another entry it is cancelled. An empty or invalid
// entry leaves no current item and returns false.
bool RemoteStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  DropProtocol();
  chunk_.clear();
  chunk_position_ = 0;
  received_any_ = false;
  const bool valid = entry && entry->IsValid();
  // Positions are compared, not iterators, since the guess was made on an iterator of its own.
  const bool expected = valid && next_ && next_->IsSamePosition(*entry);
  if (expected && next_protocol_)
    protocol_ = std::move(next_protocol_);
  if (next_protocol_)
    next_protocol_->Cancel();
  next_protocol_.reset();
  // Without an expectation there is nothing that the walk could have missed.
  if (valid)
    in_order_ = expected || !next_;
  // The old guess may go only now: the test of the order above still needed it.
  next_ = KYVConstIteratorPtr();
  if (!valid) {
    record_ = KYVConstIteratorPtr();
    return false;
  }
  // The caller moves its iterator on: the storage keeps a copy on the entry.
  record_ = entry->Clone();
  return true;
}

// Called by Read once the current item has fully arrived. It does nothing if a guess is already
// held, so one item leads to at most one early request.
void RemoteStorage::FetchNext() {
  // Only files: the registry is not read in the order of its catalog.
  if (next_ || !record_ || !record_->IsValid() ||
      record_->GetCatalog()->GetKind() != KYVCatalog::kFileCatalog)
    return;
  next_ = NextFileAfter(record_);
  // After a jump the guess is remembered but not requested. If the caller then does go to that
  // entry, SeekRecord finds it expected, sets in_order_ again and early requests resume.
  if (!next_ || !in_order_)
    return;
  next_protocol_ = std::make_shared<RemoteStorageProtocol>(this, StatusPtr());
  if (!next_protocol_->RequestItem(next_))
    next_protocol_.reset();
}

void RemoteStorage::EndRecord() {
  // Seeking to no entry cancels the current request and the early one, and forgets the chunk.
  SeekRecord(KYVConstIteratorPtr());
}

// Moves forward from the current position by reading and discarding, and returns how many bytes
// were passed, which is fewer than asked if the item ends first. A distance of zero or less does
// nothing.
std::int64_t RemoteStorage::SeekTo(std::int64_t distance) {
  std::int64_t skipped = 0;
  while (skipped < distance) {
    // Read counts in 32 bits, so a long distance is split: 5,000,000,000 is taken as 4,294,967,294
    // and then 705,032,706.
    const auto chunk = static_cast<std::uint32_t>(
        std::min<std::int64_t>(distance - skipped, std::numeric_limits<std::uint32_t>::max() - 1));
    const std::uint32_t read = Read(nullptr, chunk);
    skipped += read;
    if (read < chunk)
      break;
  }
  return skipped;
}

// Copies up to `count` bytes of the current item, and waits for further chunks until the count is
// met or the item ends. With a null buffer the bytes are passed over, which SeekTo uses. With 10
// bytes left in the chunk and a count of 25, it takes the 10, waits for the next chunk and takes
// 15 of it; the rest stays for the next call.
std::uint32_t RemoteStorage::Read(void* buffer, std::uint32_t count) {
  if (count == 0)
    return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (true) {
    const std::size_t take = std::min<std::size_t>(chunk_.size() - chunk_position_, count - done);
    if (out && take > 0)
      std::memcpy(out + done, chunk_.data() + chunk_position_, take);
    chunk_position_ += take;
    done += static_cast<std::uint32_t>(take);
    if (done == count)
      return done;
    // The request goes out only when data is first needed; a protocol taken over by SeekRecord is
    // already under way and skips this.
    if (!protocol_) {
      protocol_ = std::make_shared<RemoteStorageProtocol>(this, StatusPtr());
      if (!record_ || !protocol_->RequestItem(record_)) {
        SetError(kItemNotSent);
        return done;
      }
    }
    win::DWORD error = 0;
    chunk_.clear();
    chunk_position_ = 0;
    const bool delivered = protocol_->WaitForChunk(chunk_, error);
    // On an error the chunk that came with it is thrown away, and only bytes copied earlier are
    // counted.
    if (error != 0) {
      chunk_.clear();
      SetError(error);
      return done;
    }
    if (!delivered || chunk_.empty()) {
      // The end of the data is an error only when the item never delivered anything; after at
      // least one chunk it is the normal end, shown by a short count.
      if (!received_any_)
        SetError(kItemNotSent);
      return done;
    }
    received_any_ = true;
    // Asked for while the caller still works through the last chunk, so the wait for the next file
    // overlaps with that work.
    if (protocol_->HasAllArrived())
      FetchNext();
  }
}

bool RemoteStorage::Flush() {
  if (reads_other_machine_)
    return true;
  // The null buffer is never read, as Write handles this length before it touches the data.
  return Write(nullptr, kSendBuffered);
}

bool RemoteStorage::IsServing() const {
  return protocol_ && protocol_->IsServingItem();
}

// Sends the buffer with the pending error and then resets both, so an error travels with one block
// only. Callers must have checked IsServing, since protocol_ is used without a test.
bool RemoteStorage::SendBuffer() {
  const bool more = protocol_->SendDataBlock(error_to_send_, write_buffer_.data(),
                                             static_cast<std::int32_t>(write_buffer_.size()));
  write_buffer_.clear();
  error_to_send_ = 0;
  return more;
}

bool RemoteStorage::Write(const void* buffer, std::uint32_t count) {
  // When no item is being served the bytes are dropped and the call still succeeds.
  if (!IsServing())
    return true;
  if (count == kSendBuffered) {
    if (GetStatus()->HasError())
      error_to_send_ = GetStatus()->GetErrorCode();
    // Sent even when the buffer is empty, so that a pending error still goes out.
    SendBuffer();
    return true;
  }
  if (write_capacity_ == 0) {
    Connection* connection = protocol_->GetConnection();
    const std::int32_t largest = connection ? connection->GetMaximumBlockSize() : 0;
    // Worked out once, at the first write, from the largest block of the connection less the room
    // reserved in it. At least 1 is kept, because with a capacity of 0 the loop below would take
    // nothing and never end.
    write_capacity_ = static_cast<std::size_t>(
        std::max(largest - RemoteStorageCommandBlock::kDataBlockReserve, 1));
    write_buffer_.reserve(write_capacity_);
  }
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    // With a capacity of 100, 30 bytes buffered and 250 to write, it takes 70 and sends, takes 100
    // and sends, and keeps the last 80 for a later Write or Flush.
    const std::size_t take = std::min(left, write_capacity_ - write_buffer_.size());
    write_buffer_.insert(write_buffer_.end(), in, in + take);
    in += take;
    left -= take;
    if (write_buffer_.size() < write_capacity_)
      continue;
    if (GetStatus()->HasError())
      error_to_send_ = GetStatus()->GetErrorCode();
    if (!SendBuffer()) {
      SetError(kWriteFailed);
      return false;
    }
  }
  return true;
}

// Objects cannot be opened as archives here: both methods answer null.
mfc::CArchive* RemoteStorage::OpenObjectForReading(int) {
  return nullptr;
}

mfc::CArchive* RemoteStorage::OpenObjectForWriting(int) {
  return nullptr;
}

bool RemoteStorage::GetParameters(StorageParameters* parameters) {
  auto* remote = dynamic_cast<RemoteStorageParameters*>(parameters);
  if (!remote || !Storage::GetParameters(parameters))
    return false;
  remote->SetReadsOtherMachine(reads_other_machine_);
  return true;
}

bool RemoteStorage::SetParameters(const StorageParameters* parameters) {
  const auto* remote = dynamic_cast<const RemoteStorageParameters*>(parameters);
  // The direction is fixed when the storage is built, so parameters for the other direction are
  // refused before the base class changes anything.
  if (!remote || remote->ReadsOtherMachine() != reads_other_machine_)
    return false;
  return Storage::SetParameters(parameters);
}

bool RemoteStorage::SwitchProfileContext(const AccountProfileMapping* profile) {
  return AccountProfileProtocol().SendContextSwitch(profile);
}
