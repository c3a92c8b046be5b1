// Keeps the data bytes of small items in a growing memory file instead of the inner storage:
// entries added through it take their offset in that file as data location. The whole file goes
// into the inner storage as one block at the end of writing (Save) and comes back from it in one
// piece when the storage is read (Load).
#ifndef ENGINE_STORAGE_CACHED_STORAGE_H_
#define ENGINE_STORAGE_CACHED_STORAGE_H_

#include <memory>

#include "engine/storage/decorated_storage.h"

namespace mfc {
class CMemFile;
}

class CachedStorage : public DecoratedStorage {
 public:
  static constexpr unsigned int kGrowBytes = 1048576;
  // Load copies the block in pieces of at most this size.
  static constexpr std::uint32_t kLoadPiece = 2048;

  explicit CachedStorage(Storage& inner);
  ~CachedStorage() override;

  // The entry's data begins at the end of the memory file; the entry goes into the inner
  // storage's catalog without the inner storage writing anything.
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  // Only while the inner storage is read, and for a location of 32 bits; otherwise the inner
  // status is cancelled with error 9.
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  std::int64_t SeekTo(std::int64_t distance) override;
  bool Flush() override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Write(const void* buffer, std::uint32_t count) override;

  // Writes the block (a 32-bit length, then the bytes) into the inner storage and lets the memory
  // go. Throws CFileException disk full when a write fails.
  void Save();
  // Reads the block from the inner storage's position. Throws CFileException end of file for a
  // short block; false when the memory file cannot take it.
  bool Load();

  std::uint64_t GetLength() const;

 private:
  // The error of a failed memory-file operation goes on the inner status, except access denied.
  void ReportError(win::DWORD error);

  std::unique_ptr<mfc::CMemFile> memory_;
};

#endif  // ENGINE_STORAGE_CACHED_STORAGE_H_
