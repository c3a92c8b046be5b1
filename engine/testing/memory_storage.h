// A whole storage in memory for tests of everything that stores into or applies from a storage:
// writable catalogs, the record accessors, the numbered objects, switchable capabilities (to play
// the live machine or the other machine) and faults put on reads and writes. What it wrote can
// be reopened for reading, or saved to a file and loaded by another process that applies it on
// its own machine root.
#ifndef ENGINE_TESTING_MEMORY_STORAGE_H_
#define ENGINE_TESTING_MEMORY_STORAGE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/storage.h"
#include "engine/storage/storage_parameters.h"

class CachedStorage;

namespace mfc {
class CArchive;
class CMemFile;
}  // namespace mfc

// What the factory's "MemoryStorage" kind accepts: a file to load for reading, or none to start
// an empty storage for writing.
class MemoryStorageParameters : public StorageParameters {
 public:
  explicit MemoryStorageParameters(std::string file = {}, Log* log = nullptr)
      : StorageParameters(log), file_(std::move(file)) {}
  const std::string& GetFile() const { return file_; }

 private:
  std::string file_;
};

class MemoryStorage : public Storage {
 public:
  struct Capabilities {
    bool local = true;
    bool capability1 = false;
    bool capability2 = false;
    bool capability3 = false;
    bool enumerate_files = false;
    bool enumerate_registry = false;
    bool capability6 = false;
    bool capability7 = false;
    bool live_machine = false;
  };

  // Root flags of the catalogs it makes: values have a data location; files also a size and
  // times (and a version with capability 6).
  static constexpr std::uint32_t kValueRootFlags = 0x01000000;
  static constexpr std::uint32_t kFileRootFlags = 0x0D000000;

  explicit MemoryStorage(const StorageParameters* parameters = nullptr);
  ~MemoryStorage() override;

  // Registers the kind "MemoryStorage" (not a fallback) with the process's factory.
  static void Register();

  bool IsOpenForReading() override { return reading_; }
  bool IsLocal() override { return capabilities_.local; }
  bool HasCapability1() override { return capabilities_.capability1; }
  bool HasCapability2() override { return capabilities_.capability2; }
  bool HasCapability3() override { return capabilities_.capability3; }
  bool CanEnumerateFiles() override { return capabilities_.enumerate_files; }
  bool CanEnumerateRegistry() override { return capabilities_.enumerate_registry; }
  bool HasCapability6() override { return capabilities_.capability6; }
  bool HasCapability7() override { return capabilities_.capability7; }
  bool IsLiveMachine() override { return capabilities_.live_machine; }
  std::int32_t GetCompressionUsage() override { return compression_usage_; }
  bool Close() override;
  // Empty catalogs and data, for writing.
  bool Create() override;
  // What the storage holds, for reading: the bytes it wrote, or those of the parameters' file.
  bool Open() override;
  bool IsOpen() override { return open_; }
  // While writing, the entry's data begins at the end of the data written so far.
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  std::int64_t SeekTo(std::int64_t distance) override;
  // The cached storage over this one, when the storage was created with a cache.
  Storage* GetCache() override;
  mfc::CArchive* OpenObjectForReading(int index) override;
  mfc::CArchive* OpenObjectForWriting(int index) override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Write(const void* buffer, std::uint32_t count) override;

  void SetCapabilities(const Capabilities& capabilities) { capabilities_ = capabilities; }
  // 0 never compresses file data, 1 always, anything else when a trial shows it pays.
  void SetCompressionUsage(std::int32_t usage) { compression_usage_ = usage; }
  // Create makes a cached storage over this one; its block goes behind the data when writing
  // ends and is loaded again when the storage is opened.
  void SetCached(bool cached) { cached_ = cached; }
  // Writes fail, putting `error` on the status (0: none), once `after` more bytes were written;
  // nullopt heals.
  void FailWrites(std::optional<win::DWORD> error, std::uint64_t after = 0) {
    write_fault_ = error;
    write_budget_ = after;
  }
  // Every later read fails the same way.
  void FailReads(std::optional<win::DWORD> error) { read_fault_ = error; }

  // Finishes writing and opens what was written for reading, through the saved catalogs.
  bool Reopen();
  // The whole storage in a file (a Windows path on the machine); Load opens it for reading.
  bool Save(const std::string& path);
  bool Load(const std::string& path);

  const std::vector<std::uint8_t>& GetData() const { return data_; }
  std::uint64_t GetPosition() const { return position_; }

 private:
  void MakeCatalogs();
  // Ends the object being written and keeps its bytes.
  void FinishObject();
  void SerializeState(mfc::CArchive& archive);
  // Writes the cache block behind the data, once, when writing ends.
  void SaveCache();
  bool Fail(win::DWORD error);

  Capabilities capabilities_;
  std::int32_t compression_usage_ = 0;
  bool cached_ = false;
  std::string file_;
  bool open_ = false;
  bool reading_ = false;
  std::vector<std::uint8_t> data_;
  std::uint64_t position_ = 0;
  std::array<std::optional<std::vector<std::uint8_t>>, kObjectCount> objects_;
  std::unique_ptr<mfc::CMemFile> object_file_;
  std::unique_ptr<mfc::CArchive> object_archive_;
  int object_index_ = -1;
  std::optional<win::DWORD> write_fault_;
  std::uint64_t write_budget_ = 0;
  std::optional<win::DWORD> read_fault_;
  // Where the cache block begins in the data; none without a cache.
  std::optional<std::uint64_t> cache_block_;
  std::unique_ptr<CachedStorage> cache_;
};

#endif  // ENGINE_TESTING_MEMORY_STORAGE_H_
