// A registry key of the machine being migrated, read either with the system's functions or, when
// the key is given a database-access client, through the database-access server, with the same
// meaning and error handling. Copies share the open handles and the client; the last holder of an
// open handle closes it by the route it was opened with. Only reading is offered.
#ifndef ENGINE_STORAGE_DATABASE_REGISTRY_KEY_H_
#define ENGINE_STORAGE_DATABASE_REGISTRY_KEY_H_

#include <memory>
#include <string>

#include "platform/win/types.h"
#include "shared/memory/reference_counter.h"

class DatabaseAccessClient;
class DatabaseRegistryRoute;

class DatabaseRegistryKey {
 public:
  // The key's own copy of a client; none when the key reads through the system.
  class DatabaseAccess : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
   public:
    explicit DatabaseAccess(const DatabaseAccessClient* client);
    ~DatabaseAccess() override;

    DatabaseAccessClient* GetClient() const { return client_.get(); }

   private:
    std::unique_ptr<DatabaseAccessClient> client_;
  };

  // A held HKEY; `open` when this holder must close it, through the server when it has access.
  class KeyHandle : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
   public:
    explicit KeyHandle(win::HKEY key = nullptr,
                       bool open = false,
                       const ReferenceCounterPtr<DatabaseAccess>& access = nullptr)
        : key(key), open(open), access(access) {}
    ~KeyHandle() override;

    win::HKEY key;
    bool open;
    ReferenceCounterPtr<DatabaseAccess> access;
  };

  class SubKeyIterator;
  class ValueIterator;

  // A non-null root is opened again under itself with `access`; the key then counts as open.
  DatabaseRegistryKey(win::HKEY root, win::REGSAM access, const DatabaseAccessClient* client);
  // A subkey of `parent`, opened when asked.
  DatabaseRegistryKey(const DatabaseRegistryKey& parent,
                      const std::string& sub_key,
                      const DatabaseAccessClient* client);
  // A key named by a registry path ("HKLM\Software\X"); an unknown root never opens.
  DatabaseRegistryKey(const std::string& path, const DatabaseAccessClient* client);
  DatabaseRegistryKey(const DatabaseRegistryKey& other);
  DatabaseRegistryKey& operator=(const DatabaseRegistryKey& other);
  virtual ~DatabaseRegistryKey();

  bool IsOpen() const { return own_->key != nullptr; }
  win::HKEY GetKey() const { return own_->key; }
  const std::string& GetName() const { return sub_key_; }
  win::LONG GetLastError() const { return last_error_; }
  // The client of the key's server; null when the key reads through the system.
  DatabaseAccessClient* GetClient() const { return access_->GetClient(); }

  bool Open(win::REGSAM access);
  void Close();
  win::DWORD GetSubKeyCount();
  // An iterator standing on the named value, or the end iterator.
  ValueIterator FindValue(const std::string& name);

  SubKeyIterator BeginSubKeys() const;
  SubKeyIterator EndSubKeys() const;
  ValueIterator BeginValues() const;
  ValueIterator EndValues() const;

  // The same parent and own handles and the same subkey text.
  bool operator==(const DatabaseRegistryKey& other) const;
  bool operator!=(const DatabaseRegistryKey& other) const { return !(*this == other); }

 private:
  friend class DatabaseRegistryKeyIteratorBase;

  DatabaseRegistryRoute Route() const;
  bool Record(win::LONG result);

  ReferenceCounterPtr<KeyHandle> parent_;
  ReferenceCounterPtr<KeyHandle> own_;
  std::string sub_key_;
  win::LONG last_error_ = 0;
  ReferenceCounterPtr<DatabaseAccess> access_;
};

#endif  // ENGINE_STORAGE_DATABASE_REGISTRY_KEY_H_
