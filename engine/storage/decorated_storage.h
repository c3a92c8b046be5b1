// A storage that wraps another and hands every operation to it (but PropagatePathMap, which works
// on what the inner storage answers), so that a subclass can change how the data bytes travel
// while catalogs, records and life cycle stay the inner storage's. The inner storage is not owned
// and outlives the decorator.
#ifndef ENGINE_STORAGE_DECORATED_STORAGE_H_
#define ENGINE_STORAGE_DECORATED_STORAGE_H_

#include "engine/storage/storage.h"

class DecoratedStorage : public Storage {
 public:
  explicit DecoratedStorage(Storage& inner) : inner_(inner) {}

  Storage& GetInner() const { return inner_; }

  bool IsReady() override;
  bool IsOpenForReading() override;
  bool IsLocal() override;
  bool HasCapability1() override;
  bool HasCapability2() override;
  bool HasCapability3() override;
  bool CanEnumerateFiles() override;
  bool CanEnumerateRegistry() override;
  bool HasCapability6() override;
  bool HasCapability7() override;
  bool IsLiveMachine() override;
  bool GetHeaderFlag1() override;
  bool GetVerifyChecksums() override;
  void SetHeaderFlag1(bool on) override;
  void SetVerifyChecksums(bool on) override;
  bool Close() override;
  bool Create() override;
  bool Open() override;
  bool IsOpen() override;
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  std::int64_t SeekTo(std::int64_t distance) override;
  void EndRecord() override;
  bool Flush() override;
  mfc::CArchive* OpenObjectForReading(int index) override;
  mfc::CArchive* OpenObjectForWriting(int index) override;
  void ClearFlag4() override;
  void ClearFlag8() override;
  void ReservedOperation() override;
  std::int32_t GetCompressionUsage() override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Write(const void* buffer, std::uint32_t count) override;
  FilePath ResolvePath(const FilePath& path) override;
  bool CopyRecordFile(const FilePath& destination, bool fail_if_exists) override;
  bool ReadRecordValue(RegistryValue& value) override;
  bool StoreFileInPlace(const FilePath& path) override;
  Log* GetLog() override;
  void SetLog(Log* log) override;
  PathMapPtr GetPathMap() override;
  void SetPathMap(const PathMapPtr& map) override;
  bool GetParameters(StorageParameters* parameters) override;
  bool SetParameters(const StorageParameters* parameters) override;
  KYVCatalogPtr GetCatalog(int kind) override;
  FileCatalogPtr GetFileCatalog() override;
  ValueCatalogPtr GetValueCatalog() override;
  KYVRecord* GetFileRecord() override;
  KeyRecord* GetKeyRecord() override;
  ValueRecord* GetValueRecord() override;
  bool CreateRecords() override;
  bool Verify(ExecStatusProcessPtr process) override;
  std::uint8_t* GetIOBuffer() override;
  Storage* GetCache() override;
  void DumpCatalogs() override;

 private:
  Storage& inner_;
};

#endif  // ENGINE_STORAGE_DECORATED_STORAGE_H_
