/*
 * Moves the bytes of files into storage and back out again, one buffer at a time. Write puts down
 * a count and then, for a file, a name, a size, the bytes and, where the storage verifies
 * checksums, a running checksum. Apply and Skip share Read, which takes these items back in the
 * same order and drops the bytes when there is no destination. Nothing is searched for, so both
 * sides must agree on the order of the items and on the checksum setting.
 */
#include "engine/files/file_streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/file_format.h"
#include "engine/files/stored_words.h"
#include "engine/storage/storage.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/crypto/check_sum.h"
#include "shared/files/file_helpers.h"
#include "shared/paths/file_path.h"
#include "shared/process/status.h"

namespace {

constexpr win::UINT kReadFlags =
    mfc::CFile::modeRead | mfc::CFile::shareDenyNone | mfc::CFile::typeBinary;
constexpr win::UINT kWriteFlags = mfc::CFile::modeCreate | mfc::CFile::modeWrite |
                                  mfc::CFile::shareExclusive | mfc::CFile::typeBinary;

// Rounds up, so 100000 bytes in chunks of 65536 count as 2. The chunk must not be 0, and the
// result is capped because a status range takes 32-bit signed values.
std::int32_t ChunkCount(std::uint64_t size, std::uint32_t chunk) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>((size + chunk - 1) / chunk, INT32_MAX));
}

// Malformed stored data: invalid data, unless the status already holds the cause.
bool Malformed(Status& status) {
  if (!status.HasError())
    status.SetErrorCode(win::ERROR_INVALID_DATA);
  return false;
}

// A named stream lives beside its file: a name that could lead elsewhere is refused.
bool IsSafeStreamName(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

// A child status for the length of one stream.
class StreamProgress {
 public:
  StreamProgress(Status& parent, std::int32_t chunks)
      : parent_(parent), child_(parent.CreateChildStatus(true)) {
    if (child_)
      child_->SetRange(0, chunks);
  }
  StreamProgress(const StreamProgress&) = delete;
  StreamProgress& operator=(const StreamProgress&) = delete;
  ~StreamProgress() { parent_.RemoveChildStatus(); }

  void Advance() {
    if (child_)
      child_->IncrementStatus();
  }

 private:
  Status& parent_;
  StatusPtr child_;
};

// The output of one stream; the file is deleted again unless the stream is kept.
class StreamOutput {
 public:
  explicit StreamOutput(std::string path) : path_(std::move(path)) {}
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;
  ~StreamOutput() {
    if (kept_)
      return;
    // The file is open with exclusive sharing and has to be closed before it can be deleted. Abort
    // closes it without throwing, which a destructor needs.
    file_.Abort();
    win::DeleteFile(path_.c_str());
  }

  // Creates the file, and its folder when that is missing.
  bool Create(Status& status) {
    // An old file is removed rather than truncated in place; the result is ignored because the
    // path may not exist yet.
    win::DeleteFile(path_.c_str());
    // The first attempt drops its error, since a missing folder can be the cause; only a second
    // failure is reported.
    if (file_.Open(path_, kWriteFlags))
      return true;
    CreateFolderPath(FilePath(path_).GetParent().GetString());
    mfc::CFileException error;
    if (file_.Open(path_, kWriteFlags, &error))
      return true;
    status.SetErrorCode(static_cast<win::DWORD>(error.m_lOsError));
    return false;
  }
  mfc::CFile& file() { return file_; }
  void Keep() {
    // Close can throw, and then kept_ is still false and the destructor deletes the file.
    file_.Close();
    kept_ = true;
  }

 private:
  std::string path_;
  mfc::CFile file_;
  bool kept_ = false;
};

}  // namespace

bool FileStreams::Write(Status& status, const FilePath& source, bool is_file, Storage& storage) {
  if (!WriteStoredWord(storage, is_file ? 1 : 0))
    return false;
  if (!is_file)
    return true;
  if (!storage.WriteString(std::string()))
    return false;
  mfc::CFile file;
  mfc::CFileException error;
  if (!file.Open(source.GetString(), kReadFlags, &error)) {
    status.SetErrorCode(static_cast<win::DWORD>(error.m_lOsError));
    // The store has failed, but a zero size still follows the name, in the place where Read takes
    // the size.
    WriteStoredSize(storage, 0);
    return false;
  }
  std::uint64_t size = 0;
  try {
    size = file.GetLength();
  } catch (const mfc::CFileException&) {
    return false;
  }
  if (!WriteStoredSize(storage, size))
    return false;
  const bool checksums = storage.GetVerifyChecksums();
  std::uint32_t checksum = 0;
  std::uint64_t total = 0;
  if (size != 0) {
    const std::uint32_t chunk = storage.GetIOBufferSize();
    // A buffer of its own: a storage may use its I/O buffer while it writes.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(chunk, size));
    status.SetRange(0, ChunkCount(size, chunk));
    try {
      // Runs until a read returns 0, not until the size is reached, so bytes added to the file
      // meanwhile are counted too. A cancel ends it early, and the comparison of the totals below
      // makes that a failure unless all bytes were already stored.
      while (!status.IsCancelled()) {
        const win::UINT read = file.Read(buffer.data(), static_cast<win::UINT>(buffer.size()));
        if (read == 0)
          break;
        if (!storage.Write(buffer.data(), read))
          return false;
        total += read;
        // Each sum is the starting value for the next piece, so Read has to chain its pieces in
        // the same way.
        if (checksums)
          checksum = CheckSum::Compute(buffer.data(), read, checksum);
        status.IncrementStatus();
      }
    } catch (const mfc::CFileException&) {
      // What was read stays stored; the count below tells the store failed.
    }
  }
  if (checksums && !WriteStoredWord(storage, checksum))
    return false;
  // The size went into storage before the bytes, and other processes may write to the source
  // meanwhile. A file that shrank or grew gives a different total and fails here.
  if (total != size) {
    status.SetErrorCode(SystemError::Last());
    WriteStoredSize(storage, 0);
    return false;
  }
  return true;
}

bool FileStreams::Apply(Status& status, const FilePath& destination, Storage& storage) {
  return Read(status, &destination, storage, true);
}

bool FileStreams::Skip(Status& status, Storage& storage, bool check_checksums) {
  return Read(status, nullptr, storage, check_checksums);
}

bool FileStreams::Read(Status& status,
                       const FilePath* destination,
                       Storage& storage,
                       bool check_checksums) {
  std::uint32_t count = 0;
  if (!ReadStoredWord(storage, count) || count > FileFormat::kMostStreams)
    return Malformed(status);
  status.SetRange(0, static_cast<std::int32_t>(count));
  const bool checksums = storage.GetVerifyChecksums();
  const std::uint32_t chunk = storage.GetIOBufferSize();
  // Never larger than a chunk, whatever size a stored stream claims.
  std::vector<std::uint8_t> buffer;
  for (std::uint32_t stream = 0; stream < count; ++stream) {
    char name_block[FileFormat::kLongestStreamName] = {};
    if (!storage.ReadBuffer(name_block, sizeof name_block))
      return Malformed(status);
    // A name that fills the whole block has no terminating zero, so the length is bounded by the
    // block.
    const std::string name(name_block, strnlen(name_block, sizeof name_block));
    if (!IsSafeStreamName(name))
      return Malformed(status);

    // Owned by one turn of the loop and declared outside the try block: an early return or a
    // caught exception deletes this stream's file, while streams kept in earlier turns stay.
    std::unique_ptr<StreamOutput> output;
    if (destination) {
      output = std::make_unique<StreamOutput>(name.empty() ? destination->GetString()
                                                           : destination->GetString() + ":" + name);
      if (!output->Create(status))
        return false;
    }
    std::uint64_t size = 0;
    if (!ReadStoredSize(storage, size))
      return Malformed(status);
    std::uint32_t checksum = 0;
    try {
      StreamProgress progress(status, ChunkCount(size, chunk));
      for (std::uint64_t left = size; left > 0;) {
        if (status.IsCancelled())
          return false;
        // With 65536-byte chunks, 100000 bytes are read as 65536 and then 34464.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk, left));
        if (buffer.size() < piece)
          buffer.resize(piece);
        // Stored data that ends before its size is damaged (or cut short): never applied.
        if (storage.Read(buffer.data(), piece) != piece)
          return Malformed(status);
        if (output)
          output->file().Write(buffer.data(), piece);
        if (checksums)
          checksum = CheckSum::Compute(buffer.data(), piece, checksum);
        left -= piece;
        progress.Advance();
      }
      if (checksums) {
        // The stored word is read even when it is not compared, because the next stream starts
        // behind it.
        std::uint32_t stored = 0;
        if (!ReadStoredWord(storage, stored))
          return Malformed(status);
        if (check_checksums && stored != checksum)
          return Malformed(status);
      }
      // The file reaches the disk with the host's write-back: what undo needs of the item it
      // replaced was made durable before it was opened.
      if (output)
        output->Keep();
    } catch (const mfc::CFileException& error) {
      status.SetErrorCode(static_cast<win::DWORD>(error.m_lOsError));
      return false;
    }
    status.IncrementStatus();
  }
  // A cancel after the last piece still gives false, though the finished streams stay on disk.
  return !status.IsCancelled();
}
