// The storage whose contents are the machine itself, reached through the database-access server.
// Written, it is a KYV file whose captured files may keep their data on the machine (capability
// 1); read, its catalogs are expanded over live lists of the machine's files and registry and
// an entry's data is fetched from the machine when it is needed.
#ifndef ENGINE_STORAGE_DATABASE_STORAGE_H_
#define ENGINE_STORAGE_DATABASE_STORAGE_H_

#include <array>
#include <memory>
#include <string>

#include "engine/kyvfile/quor_file_storage.h"
#include "engine/storage/database_access_client.h"

class AccountProfileMapping;
class DatabaseStorageParameters;

class DataBaseStorage : public QuorFileStorage {
 public:
  // Not ready, with error 1065 on the status, when the server is not installed; not ready with
  // the server's error when the login is refused.
  explicit DataBaseStorage(const DatabaseStorageParameters& parameters);
  ~DataBaseStorage() override;

  // Registers "DataBaseStorage" with the process's storage factory.
  static void Register();
  static bool AcceptsParameters(const StorageParameters& parameters);
  static std::unique_ptr<Storage> CreateFromParameters(const StorageParameters& parameters);

  bool IsReady() override;
  bool HasCapability1() override { return capabilities_[1]; }
  bool HasCapability2() override { return capabilities_[2]; }
  bool HasCapability3() override { return capabilities_[3]; }
  bool CanEnumerateFiles() override { return capabilities_[4]; }
  bool CanEnumerateRegistry() override { return capabilities_[5]; }
  bool HasCapability6() override { return capabilities_[6]; }
  bool HasCapability7() override { return capabilities_[7]; }
  bool IsLiveMachine() override { return true; }
  // Both commit through the server first.
  bool Close() override;
  bool Flush() override;
  // With capability 1 a file entry's data stays on the machine (location -2).
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  // Keeps the entry as the current one; an entry on the machine is positioned on without moving.
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  // Unloads the hive mounted before and loads the one of `profile` (none: back to no profile);
  // a hive already loaded (error 32) is no failure.
  bool SwitchProfileContext(const AccountProfileMapping* profile) override;
  FilePath ResolvePath(const FilePath& path) override;
  bool CopyRecordFile(const FilePath& destination, bool fail_if_exists) override;
  bool ReadRecordValue(RegistryValue& value) override;
  bool StoreFileInPlace(const FilePath& path) override;
  bool GetParameters(StorageParameters* parameters) override;
  bool SetParameters(const StorageParameters* parameters) override;
  void PropagatePathMap() override;

 protected:
  bool CreateCatalogs() override;
  std::uint32_t GetRootFileFlags() const override;
  // The machine is reached through the database-access server, not listed directly.
  bool ListsThisMachine() const override { return false; }
  void MakeFileObject() override;

 private:
  bool LogIn();
  bool ReadRegistryValue(RegistryValue& value);
  bool ReadIniValue(RegistryValue& value);
  // The server's last error on the status; false.
  bool Fail();

  std::unique_ptr<DatabaseStorageParameters> parameters_;
  KYVConstIteratorPtr current_;
  // The registry path of the mounted profile hive; empty when none is.
  std::string profile_key_;
  std::array<bool, 8> capabilities_{};
  DatabaseAccessClient client_;
};

#endif  // ENGINE_STORAGE_DATABASE_STORAGE_H_
