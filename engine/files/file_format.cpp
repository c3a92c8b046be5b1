/*
 * Stores a file's contents in a storage record, and applies or verifies them again. An entry is a
 * header (attributes, three times, an extension length), a format tag, a compression tag and then
 * the streams, which pass through a compressor when the tag says so. StoreData and ApplyData first
 * ask UsesReference whether the storage works with the file itself instead of its contents.
 * Subclasses vary the format tag, compressibility, attribute handling and needed capability.
 */
#include "engine/files/file_format.h"

#include <memory>
#include <string>

#include "engine/executor/executor_logs.h"
#include "engine/files/file_streams.h"
#include "engine/files/stored_words.h"
#include "engine/storage/compressed_storage.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/storage.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"
#include "platform/win/file_time.h"
#include "platform/win/files.h"
#include "shared/compression/pkware_compression.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

namespace {

// The record's three times in stored order: creation (time 1), last write (time 0), last access
// (time 2).
constexpr int kStoredTimeOrder[] = {1, 0, 2};

struct StoredHeader {
  std::uint32_t attributes = 0;
  std::uint64_t creation = 0;
  std::uint64_t last_write = 0;
  std::uint64_t last_access = 0;
};

bool WriteFileHeader(Storage& storage, const FileKYV& record) {
  if (!WriteStoredWord(storage, record.GetAttributes()))
    return false;
  // ReadFileHeader takes the times back in this same order, so the two must change together.
  for (int index : kStoredTimeOrder) {
    if (!WriteStoredSize(storage, record.GetTime(index)))
      return false;
  }
  // This is the extension length that ReadFileHeader reads last; zero means that the format tag
  // follows directly.
  return WriteStoredWord(storage, 0);
}

bool ReadFileHeader(Storage& storage, StoredHeader& header) {
  std::uint32_t extension_length = 0;
  if (!ReadStoredWord(storage, header.attributes) || !ReadStoredSize(storage, header.creation) ||
      !ReadStoredSize(storage, header.last_write) || !ReadStoredSize(storage, header.last_access) ||
      !ReadStoredWord(storage, extension_length))
    return false;
  // Only the low byte is kept: 0x2020 becomes 0x20.
  header.attributes &= 0xFF;
  // An extension of nonzero length is skipped unread, so entries with a longer header can still be
  // read up to their tags.
  return extension_length == 0 || storage.SeekTo(extension_length) == extension_length;
}

// Reads both tags; false when either is short or not one a reader takes.
bool ReadTags(Storage& storage, std::uint32_t& format_tag, std::uint32_t& compression_tag) {
  return ReadStoredWord(storage, format_tag) && ReadStoredWord(storage, compression_tag) &&
         format_tag != 0 && (compression_tag == 0 || compression_tag == FileFormat::kImplodedTag);
}

// Ends the entry and reports malformed data, unless the status holds the cause already.
bool EndMalformed(Status& status, Storage& storage) {
  storage.EndRecord();
  // An error already set is the more exact cause and must not be overwritten.
  if (!status.HasError())
    status.SetErrorCode(win::ERROR_INVALID_DATA);
  return false;
}

void LogSizes(const CompressedStorage& compressed) {
  Log* log = ExecutorLogs::GetLog(ExecutorLogs::kDebugLog);
  // Avoids building the text when the debug log is missing or inactive.
  if (!log || !log->IsActive())
    return;
  ExecutorLogs::WriteDebug("original size = " + std::to_string(compressed.GetUncompressedSize()) +
                               ", compressed = " + std::to_string(compressed.GetCompressedSize()),
                           3);
}

// A compressor pass over the storage, in the storage's chunks.
class ImplodedStorage {
 public:
  explicit ImplodedStorage(Storage& storage) : storage_(storage, compression_) {
    storage_.SetIOBufferSize(storage.GetIOBufferSize());
  }
  CompressedStorage& get() { return storage_; }

 private:
  // Must stay declared before storage_, which is constructed with a reference to it and has to be
  // destroyed first.
  PKWareCompression compression_;
  CompressedStorage storage_;
};

bool SetTimes(const FilePath& destination, const StoredHeader& header) {
  mfc::CFile file;
  // Setting the times needs a handle with write access; the file's contents are left alone.
  if (!file.Open(destination.GetString(), mfc::CFile::modeWrite | mfc::CFile::modeNoTruncate |
                                              mfc::CFile::shareExclusive | mfc::CFile::typeBinary))
    return false;
  const win::FILETIME creation = win::MakeFileTime(header.creation);
  const win::FILETIME last_access = win::MakeFileTime(header.last_access);
  const win::FILETIME last_write = win::MakeFileTime(header.last_write);
  // SetFileTime takes last access before last write, the reverse of the stored order.
  return win::SetFileTime(file.GetHandle(), &creation, &last_access, &last_write);
}

}  // namespace

FileFormat::~FileFormat() = default;

bool FileFormat::RestoresAttributes() const {
  return true;
}

bool FileFormat::IsCompressible() const {
  return true;
}

bool FileFormat::NeedsCapability3() const {
  return false;
}

// Walks one stored entry without a destination: header and tags are read, then the streams are
// skipped, expanded first if imploded. Any nonzero format tag passes here, whereas ApplyContents
// accepts only its own.
bool FileFormat::Verify(Status* given, Storage& storage, bool check_checksums) {
  // Stands in when the caller passes no status, so the code below can use a reference throughout.
  Status own(0, 100);
  Status& status = given ? *given : own;
  StoredHeader header;
  std::uint32_t format_tag = 0;
  std::uint32_t compression_tag = 0;
  if (!ReadFileHeader(storage, header) || !ReadTags(storage, format_tag, compression_tag))
    return EndMalformed(status, storage);
  bool read = false;
  if (compression_tag == kImplodedTag) {
    ImplodedStorage expanded(storage);
    read = FileStreams::Skip(status, expanded.get(), check_checksums);
    expanded.get().Finish();
  } else {
    read = FileStreams::Skip(status, storage, check_checksums);
  }
  return read && !status.IsCancelled();
}

bool FileFormat::UsesReference(Storage& storage) const {
  // A format that needs capability 3 falls back to stored contents when the storage has only
  // capability 2. Store and apply both depend on this answer, so it must be the same for both, or
  // one would look for contents the other never wrote.
  return storage.HasCapability2() && (!NeedsCapability3() || storage.HasCapability3());
}

bool FileFormat::StoreData(Status* given,
                           const FilePath& source,
                           const FileKYV& record,
                           Storage& storage) {
  Status own(0, 100);
  Status& status = given ? *given : own;
  if (!UsesReference(storage))
    return StoreContents(status, source, record, storage);
  // Only an entry flagged kValue is stored in place, and only with capability 1; otherwise nothing
  // is written and the status alone decides the result.
  if (record.HasFlags(KYV::kValue) && storage.HasCapability1())
    return storage.StoreFileInPlace(source) && !status.IsCancelled();
  return !status.IsCancelled();
}

bool FileFormat::ApplyData(Status* given,
                           const FilePath& destination,
                           const FileKYV& record,
                           Storage& storage) {
  Status own(0, 100);
  Status& status = given ? *given : own;
  if (!UsesReference(storage))
    return ApplyContents(status, destination, record, storage);
  if (record.HasFlags(KYV::kValue))
    return storage.CopyRecordFile(destination, NeedsCapability3()) && !status.IsCancelled();
  return !status.IsCancelled();
}

bool FileFormat::StoreContents(Status& status,
                               const FilePath& source,
                               const FileKYV& record,
                               Storage& storage) {
  if (!WriteFileHeader(storage, record) || !WriteStoredWord(storage, GetFormatTag()))
    return false;
  // Compression needs a format that allows it, an available library, a nonzero usage setting and a
  // record of at least kSmallestCompressed bytes.
  bool compress = IsCompressible() && PKWareCompression::IsAvailable() &&
                  storage.GetCompressionUsage() != 0 && record.GetSize() >= kSmallestCompressed;
  // Usage 1 compresses without a trial; any other nonzero setting compresses only if the trial run
  // shows a gain.
  if (compress && storage.GetCompressionUsage() != 1)
    compress = CompressionPays(status, source, record, storage);
  status.SetStatusText(source.GetString());
  // The tag precedes the data, so the choice has to be final before the first stream is written.
  if (!WriteStoredWord(storage, compress ? kImplodedTag : 0))
    return false;
  const bool is_file = record.HasFlags(KYV::kValue);
  bool written = false;
  if (compress) {
    ImplodedStorage imploded(storage);
    written = FileStreams::Write(status, source, is_file, imploded.get());
    // Flush is the left operand so that it runs even after a failed write.
    written = imploded.get().Flush() && written;
    LogSizes(imploded.get());
  } else {
    written = FileStreams::Write(status, source, is_file, storage);
  }
  if (!written)
    return false;
  status.SetStatusText(std::string());
  return !status.IsCancelled();
}

bool FileFormat::CompressionPays(Status& status,
                                 const FilePath& source,
                                 const FileKYV& record,
                                 Storage& storage) {
  // The trial reports to a child status, which is removed again before the real pass uses the
  // caller's. If none can be made, nothing is written to the trial.
  const StatusPtr trial_status = status.CreateChildStatus(true);
  ImplodedStorage trial(storage);
  // This pass is run for its two sizes only; the data proper follows after the compression tag.
  trial.get().SetWriteThrough(false);
  if (trial_status)
    FileStreams::Write(*trial_status, source, record.HasFlags(KYV::kValue), trial.get());
  trial.get().Finish();
  status.RemoveChildStatus();
  // Equal sizes do not pay: 4096 bytes that stay 4096 are stored plain.
  return trial.get().GetCompressedSize() < trial.get().GetUncompressedSize();
}

bool FileFormat::ApplyContents(Status& status,
                               const FilePath& destination,
                               const FileKYV& record,
                               Storage& storage) {
  StoredHeader header;
  if (!ReadFileHeader(storage, header))
    return EndMalformed(status, storage);
  std::uint32_t format_tag = 0;
  std::uint32_t compression_tag = 0;
  // An entry written under another format's tag is treated as malformed, since its streams are not
  // meant for this class.
  if (!ReadTags(storage, format_tag, compression_tag) || format_tag != GetFormatTag())
    return EndMalformed(status, storage);
  bool read = false;
  if (compression_tag == kImplodedTag) {
    ImplodedStorage expanded(storage);
    read = FileStreams::Apply(status, destination, expanded.get());
    expanded.get().Finish();
    LogSizes(expanded.get());
  } else {
    read = FileStreams::Apply(status, destination, storage);
  }
  if (!read) {
    // The entry is ended here too, but no error code is set; whatever the status already holds
    // stands.
    storage.EndRecord();
    return false;
  }
  // The times come before the attributes, because a read-only attribute would make the open for
  // writing in SetTimes fail. Entries without kValue, such as folders, keep the times they have.
  if (record.HasFlags(KYV::kValue) && !SetTimes(destination, header))
    return false;
  // The directory bit describes what the entry is and cannot be set as an attribute, so it is
  // masked out. If nothing else remains, the destination's attributes are not touched.
  const std::uint32_t attributes = header.attributes & ~std::uint32_t{FileKYV::kDirectoryAttribute};
  if (RestoresAttributes() && attributes != 0)
    win::SetFileAttributes(destination.GetString().c_str(), attributes);
  return !status.IsCancelled();
}
