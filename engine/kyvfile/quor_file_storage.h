// The storage kept in a KYV file. Behind the 128-byte header lie two blocks of 32 offsets
// (block A: the catalogs; block B: the object boxes, the cached records, the password and the
// properties), then the data of the entries in storing order, the boxes, and at close the cached
// records, the properties and the two catalogs. A writing storage only appends; a reading storage
// only reads. Checks that find the file not in that state abort the migration with error 9 and
// write why into the memory-map log.
#ifndef ENGINE_KYVFILE_QUOR_FILE_STORAGE_H_
#define ENGINE_KYVFILE_QUOR_FILE_STORAGE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/kyvfile/local_storage.h"
#include "engine/storage/storage.h"
#include "shared/crypto/encrypted_data.h"

class CachedStorage;
class FileLog;
class KYVFileHeader;
class LocalStorageParameters;
class TalvoraFile;

namespace mfc {
class CFileException;
}

class QuorFileStorage : public Storage, public LocalStorage {
 public:
  static constexpr int kOffsetCount = 32;
  static constexpr std::uint32_t kBlockSize = kOffsetCount * 8;
  // Block A.
  static constexpr int kValueCatalogOffset = 0;
  static constexpr int kFileCatalogOffset = 1;
  // Block B, behind the object boxes.
  static constexpr int kCachedRecordsOffset = 23;
  static constexpr int kPasswordOffset = 24;
  static constexpr int kPropertiesOffset = 25;
  // The longest password cipher a file may hold.
  static constexpr std::uint32_t kMaxPasswordLength = 256;
  // Open flags: read-only deny-write binary, and create read-write binary.
  static constexpr win::UINT kOpenFlags = 0x8020;
  static constexpr win::UINT kCreateFlags = 0x9002;

  QuorFileStorage();
  // Also initializes: a reading storage opens its file, checks the password and loads the
  // catalogs here.
  explicit QuorFileStorage(const LocalStorageParameters& parameters);
  ~QuorFileStorage() override;

  // Registers "QuorFileStorage" with the process's storage factory.
  static void Register();
  // Local-storage parameters with a drive-absolute or UNC path.
  static bool AcceptsParameters(const StorageParameters& parameters);
  static std::unique_ptr<Storage> CreateFromParameters(const StorageParameters& parameters);
  // Whether the file of `parameters` opens and takes their password; the error goes on `status`.
  static bool CheckSecurity(const LocalStorageParameters& parameters, Status& status);

  bool IsReady() override { return ready_; }
  bool IsOpenForReading() override { return open_for_reading_; }
  bool Close() override;
  bool Create() override;
  bool Open() override;
  bool IsOpen() override;
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  std::int64_t SeekTo(std::int64_t distance) override;
  bool Flush() override;
  mfc::CArchive* OpenObjectForReading(int index) override;
  mfc::CArchive* OpenObjectForWriting(int index) override;
  void ClearFlag8() override;
  std::int32_t GetCompressionUsage() override { return LocalStorage::GetCompressionUsage(); }
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Write(const void* buffer, std::uint32_t count) override;
  bool GetParameters(StorageParameters* parameters) override;
  bool SetParameters(const StorageParameters* parameters) override;
  bool CreateRecords() override;
  bool Verify(ExecStatusProcessPtr process) override;
  Storage* GetCache() override;
  TalvoraFile* GetFile() override { return file_.get(); }

  std::int32_t GetMediaKind() const { return media_kind_; }
  std::uint64_t GetLocation() const { return location_; }
  const std::array<std::uint64_t, kOffsetCount>& GetBlockA() const { return block_a_; }
  const std::array<std::uint64_t, kOffsetCount>& GetBlockB() const { return block_b_; }

 protected:
  bool Initialize(const LocalStorageParameters& parameters);
  void ApplyParameters(const LocalStorageParameters& parameters);
  // Makes the catalogs: empty ones under a root folder for writing, the file's for reading.
  virtual bool CreateCatalogs();
  // The flags of the root folder of a catalog made for writing.
  virtual std::uint32_t GetRootFileFlags() const;
  // Whether the catalogs made for writing list this machine's files and values, from which the
  // user selects what the file will hold.
  virtual bool ListsThisMachine() const { return true; }
  bool OpenFile();
  bool ReadOffsetBlocks();
  bool WriteFirstStructures();
  bool CompleteFile();
  // Raises CFileException generic when the kind's file object cannot be made: for a new
  // self-extracting file, when the shell is missing or the span cannot hold shell and header.
  virtual void MakeFileObject();
  void SetFile(std::unique_ptr<TalvoraFile> file);
  bool CheckPassword();
  bool ReadCatalogs();
  void LogText(const std::string& text);
  void SetReady(bool ready) { ready_ = ready; }
  void SetMediaKind(std::int32_t kind) { media_kind_ = kind; }

 private:
  // The extractor shell program's path; throws CFileException generic when it is not found.
  std::string LocateExtractorShell();
  void LogSpanTooSmall();
  void ResetCatalogs();
  void ReadProperties();
  void WritePassword();
  void WriteProperties();
  void WriteCatalogs();
  void WriteOffsetBlocks();
  void CloseFile();
  bool HasCachedRecords() const { return block_b_[kCachedRecordsOffset] != 0; }
  // The file position, after the storing archive has handed its buffer to the file.
  std::uint64_t FlushedPosition();
  void LogFileEvent(const std::string& word);
  // Cancels the status with error 9 and writes `message` into the memory-map log. The first abort
  // gives the log its path from the option "KYV Memory Map log path" and dumps both catalogs.
  void LogAbort(const std::string& message);
  // The file error's system error becomes the status error, unless it is access denied.
  void ReportFileError(const mfc::CFileException& error);
  bool VerifyEntries(Status& status,
                     const KYVConstIteratorPtr& entry,
                     bool verify,
                     KYVRecord& record);
  // Removes the partly written file after a failed creation.
  void DeletePartialFile();

  std::unique_ptr<mfc::CArchive> archive_;
  std::unique_ptr<TalvoraFile> file_;
  KYVFileHeader* header_ = nullptr;
  std::int32_t media_kind_ = 0;
  bool open_for_reading_ = false;
  bool ready_ = true;
  std::string path_;
  std::unique_ptr<FileLog> memory_map_log_;
  std::uint64_t block_position_ = ~std::uint64_t{0};
  std::array<std::uint64_t, kOffsetCount> block_a_{};
  std::array<std::uint64_t, kOffsetCount> block_b_{};
  std::uint64_t location_ = 0;
  std::unique_ptr<CachedStorage> cache_;
  EncryptedString password_;
  bool self_extracting_ = false;
};

#endif  // ENGINE_KYVFILE_QUOR_FILE_STORAGE_H_
