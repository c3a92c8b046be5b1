// Data access of the KYV file storage: entries appended at the end, positioned reads, the object
// boxes, writes under the size limit, the verification of a finished file and the integrity
// aborts.
#include <cinttypes>
#include <cstdio>

#include "engine/files/file_record.h"
#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/quor_file_storage.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/cached_storage.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/kyv_record.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/files/default_file_names.h"
#include "shared/files/talvora_file.h"
#include "shared/logs/file_log.h"
#include "shared/logs/log.h"
#include "shared/process/exec_status_process.h"

namespace {

// Error code set with every integrity abort, on this storage's status by LogAbort and by the
// verification also on the status it was given.
constexpr win::DWORD kIntegrityAbort = 9;
// A data location with all bits set marks an entry that has no data in the file; the verification
// passes over such entries.
constexpr std::uint64_t kNoData = ~std::uint64_t{0};

// "0x%08lx%08lx": the high then the low 32 bits.
std::string Hex64(std::uint64_t value) {
  // The text takes 18 characters and its terminator, so 24 bytes suffice. The value 0x100000010,
  // for example, becomes "0x0000000100000010".
  char text[24];
  std::snprintf(text, sizeof text, "0x%08" PRIx32 "%08" PRIx32,
                static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value));
  return text;
}

}  // namespace

// The entry gets its data location before its data exists: location_ is recorded here, and each
// later Write moves location_ on by the bytes it stored. Without an open file the entry goes into
// the catalog with no location set.
KYVChangeIteratorPtr QuorFileStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  if (!file_ || !file_->IsOpen())
    return AddCatalogEntry(kind, container, entry);
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  try {
    position = file_->GetPosition();
    length = file_->GetLength64();
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return KYVChangeIteratorPtr();
  }
  // Data is only appended, so the file must stand at its end before an entry is added. Position
  // 500 in a file of 600 bytes would let the new data overwrite the last 100, so the migration is
  // aborted instead.
  if (position != length) {
    LogAbort("Aborted Migration: New catalog entry is not pointing to EOF KYVLocation: " +
             Hex64(position) + " EndOfFileLocation: " + Hex64(length));
    return KYVChangeIteratorPtr();
  }
  // Excluded entries skip this refresh, and the limit that Write checks stays as it was.
  if ((entry.GetFlags() & KYV::kExcluded) == 0)
    RefreshSizeLimit();
  KYVChangeIteratorPtr change = AddCatalogEntry(kind, container, entry);
  if (change && change->IsValid())
    change->Get().SetDataLocation(location_);
  return change;
}

bool QuorFileStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  if (!entry || !entry->IsValid() || !file_)
    return false;
  const std::uint64_t location = entry->Get().GetDataLocation();
  // Moving the position while storing would break the end-of-file rule that AddIndex checks, so
  // the attempt aborts the migration rather than just failing.
  if (!open_for_reading_) {
    LogAbort("Aborted Migration: A file seek was attempted while storing. SeekLocation: " +
             Hex64(location));
    return false;
  }
  try {
    // Landing anywhere else counts as failure. A self-extracting file stops a seek at its payload
    // end, so location 1200 in a payload of 1000 bytes yields 1000 and thus false.
    return file_->Seek64(static_cast<win::LONGLONG>(location), mfc::CFile::begin) == location;
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return false;
  }
}

// Moves relative to the current position and returns the distance, or 0 when there is no file or
// the seek failed.
std::int64_t QuorFileStorage::SeekTo(std::int64_t distance) {
  if (!file_)
    return 0;
  try {
    if (file_->Seek64(distance, mfc::CFile::current) == ~win::ULONGLONG{0})
      return 0;
    return distance;
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return 0;
  }
}

bool QuorFileStorage::Flush() {
  if (!open_for_reading_ && file_ && file_->IsOpen())
    file_->Flush();
  return true;
}

mfc::CArchive* QuorFileStorage::OpenObjectForWriting(int index) {
  // A nonzero offset means the box was already begun, so each box can be opened for writing only
  // once. The caller gets the shared archive, which this storage keeps owning.
  if (index < 0 || index >= kObjectCount || block_b_[index] != 0 || !archive_ ||
      !archive_->IsStoring()) {
    return nullptr;
  }
  try {
    // The archive's buffer must reach the file first; otherwise the recorded offset would fall
    // short by the bytes still buffered.
    block_b_[index] = FlushedPosition();
    return archive_.get();
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return nullptr;
  }
}

mfc::CArchive* QuorFileStorage::OpenObjectForReading(int index) {
  // Offset 0 stands for a box that was never written, which returns null without setting an error.
  if (index < 0 || index >= kObjectCount || block_b_[index] == 0 || !archive_ ||
      !archive_->IsLoading()) {
    return nullptr;
  }
  try {
    // A box recorded beyond the file's end is damage, not an absent box.
    if (block_b_[index] >= file_->GetLength64()) {
      SetError(win::ERROR_INVALID_DATA);
      return nullptr;
    }
    // A loading archive drops what it buffered, so the box is read from its first byte.
    archive_->Flush();
    file_->Seek64(static_cast<win::LONGLONG>(block_b_[index]), mfc::CFile::begin);
    return archive_.get();
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return nullptr;
  }
}

void QuorFileStorage::ClearFlag8() {
  Storage::ClearFlag8();
  if (file_ && file_->IsOpen())
    RefreshSizeLimit();
  // The counters of this storage and of its cache, if there is one, start again from zero.
  for (Storage* storage : {static_cast<Storage*>(this), static_cast<Storage*>(cache_.get())}) {
    if (!storage)
      continue;
    storage->GetSummary().registry_values = 0;
    storage->GetSummary().files = 0;
    storage->GetSummary().folders = 0;
  }
  for (int kind : {KYVCatalog::kFileCatalog, KYVCatalog::kValueCatalog}) {
    KYVCatalogPtr catalog = GetCatalog(kind);
    if (!catalog)
      continue;
    KYVConstIteratorPtr root = catalog->GetRootIterator();
    // Every entry below the root loses its old data location, so none keeps pointing at data from
    // before the reset.
    if (root && root->IsValid())
      root->GetChangeIterator()->SetLocationOfTree(kNoData);
  }
}

// Returns the bytes actually read; 0 also stands for a missing file or a file error, which is then
// found on the status.
std::uint32_t QuorFileStorage::Read(void* buffer, std::uint32_t count) {
  if (!file_)
    return 0;
  try {
    return file_->Read(buffer, count);
  } catch (const mfc::CFileException& e) {
    ReportFileError(e);
    return 0;
  }
}

bool QuorFileStorage::Write(const void* buffer, std::uint32_t count) {
  if (!file_)
    return false;
  try {
    // The limit is checked before anything is written, so a refused write leaves file and
    // location_ unchanged. Filling it exactly is allowed: at position 900 with a limit of 1000,
    // 100 bytes pass and 101 are refused.
    if (file_->GetPosition() + count > GetSizeLimit()) {
      const win::DWORD reason = GetSizeLimitReason().GetError();
      win::SetLastError(reason);
      SetError(reason);
      return false;
    }
    file_->Write(buffer, count);
    // Advanced only after the file took the bytes, since the next AddIndex hands this value to its
    // entry.
    location_ += count;
    return true;
  } catch (const mfc::CFileException& e) {
    // This cause cancels the whole job with its own error code and bypasses the system error
    // handling of ReportFileError.
    if (e.m_cause == 16) {
      SetError(static_cast<win::DWORD>(-2));
      GetStatus()->SetCancelled(true);
      return false;
    }
    ReportFileError(e);
    return false;
  }
}

bool QuorFileStorage::Verify(ExecStatusProcessPtr process) {
  // Without a process the result goes on the storage's own status. LogAbort marks only that own
  // status, so the failing paths below also mark the chosen one.
  StatusPtr status = process ? process->GetStatus() : GetStatus();
  // A storage that did not become ready fails here, before its file is opened.
  if (!ready_) {
    LogAbort("Aborted Migration: The checksum for the catalogs failed.");
    status->SetCancelled(true);
    status->SetErrorCode(kIntegrityAbort);
    return false;
  }
  bool passed = false;
  try {
    // The checksum of the file comes first, then the values, then the files; the first failure
    // skips the rest. An exception on the way counts as a failed check.
    if (Open() && file_->VerifyChecksum()) {
      ValueRecord values(*this);
      FileRecord files(*this);
      const bool verify = GetVerifyChecksums();
      passed = VerifyEntries(*status, GetValueCatalog()->GetRootIterator(), verify, values) &&
               VerifyEntries(*status, GetFileCatalog()->GetRootIterator(), verify, files);
    }
  } catch (const mfc::CException&) {
    passed = false;
  }
  // The storage is closed on every path, the failing ones too.
  Close();
  if (passed && !status->HasError())
    return true;
  LogAbort("Aborted Migration: The checksum for the file object failed.");
  status->SetCancelled(true);
  status->SetErrorCode(kIntegrityAbort);
  return false;
}

// Walks the tree depth first: an entry with the value flag has its data checked, any other entry
// is descended into. Returns false only for damage, so an empty branch or a cancelled run yields
// true. The first damaged entry ends the walk at every level.
bool QuorFileStorage::VerifyEntries(Status& status,
                                    const KYVConstIteratorPtr& entry,
                                    bool verify,
                                    KYVRecord& record) {
  if (!entry || !entry->IsValid() || status.IsCancelled())
    return true;
  for (KYVConstIteratorPtr child = entry->GetChildren(); child && child->IsValid(); child->Next()) {
    if (status.IsCancelled())
      break;
    const KYV& item = child->Get();
    if (item.HasFlags(KYV::kValue)) {
      const std::uint64_t location = item.GetDataLocation();
      // Data kept on the live machine is not in this file.
      if (location == kNoData || location == KYV::kLiveData || !item.HasFlags(KYV::kDataWritten))
        continue;
      // Shown before the check, so the status names the entry being read when a check takes long
      // or fails.
      status.SetStatusText(item.GetName() + ", " + Hex64(location));
      bool checked = false;
      try {
        // The record reads from the current file position, so the seek must come first. Position 0
        // belongs to the file header and cannot hold an entry's data, so a result of 0 fails.
        checked = file_->Seek64(static_cast<win::LONGLONG>(location), mfc::CFile::begin) != 0 &&
                  record.Verify(status, verify);
      } catch (const mfc::CException&) {
        checked = false;
      }
      if (!checked) {
        LogAbort("Aborted Migration: The checksum failed. The KYV file is corrupt at: " +
                 Hex64(location));
        status.SetCancelled(true);
        status.SetErrorCode(kIntegrityAbort);
        return false;
      }
    } else if (!VerifyEntries(status, child, verify, record)) {
      return false;
    }
  }
  return true;
}

void QuorFileStorage::LogAbort(const std::string& message) {
  GetStatus()->SetCancelled(true);
  SetError(kIntegrityAbort);
  // The log object also serves as the mark of the first abort: later ones skip the setup and the
  // catalog dumps and only add their message.
  if (!memory_map_log_) {
    memory_map_log_ = std::make_unique<FileLog>();
    OptionsManager* options = OptionsManager::GetInstance();
    const std::string option =
        options ? options->GetStringOption(option_names::kKYVMemoryMapLogPath) : std::string();
    const std::string path = DefaultFileNames::GetInstance().MakeLogFilePath(option, true);
    memory_map_log_->SetPath(path);
    memory_map_log_->SetLevel(3);
    // The resolved path is put back into the options, so that whoever reads the option afterwards
    // finds the log actually in use.
    if (options)
      options->SetStringOption(option_names::kKYVMemoryMapLogPath, path, false);
    for (int kind : {KYVCatalog::kFileCatalog, KYVCatalog::kValueCatalog}) {
      KYVCatalogPtr catalog = GetCatalog(kind);
      if (catalog)
        catalog->Dump(memory_map_log_.get(), std::string());
    }
  }
  memory_map_log_->Write(message, 0);
}

void QuorFileStorage::ReportFileError(const mfc::CFileException& error) {
  NoteUnreadableMedium(*this, error);
  const win::DWORD last = win::GetLastError();
  // The thread's last error takes precedence, and the code carried by the exception serves only
  // when that is 0. With last error 0 and a carried code of 32, the status gets 32; with access
  // denied, it stays as it was.
  if (last != win::ERROR_ACCESS_DENIED)
    SetError(last != 0 ? last : static_cast<win::DWORD>(error.m_lOsError));
}
