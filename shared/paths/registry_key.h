// A registry key opened, created, enumerated, moved and deleted on demand. Copies share the open
// handles; the last holder of an open handle closes it. No operation throws: a false, empty or end
// result tells of a failure and GetLastError holds the Win32 error of the failing call.
#ifndef SHARED_PATHS_REGISTRY_KEY_H_
#define SHARED_PATHS_REGISTRY_KEY_H_

#include <string>

#include "platform/win/types.h"
#include "shared/memory/reference_counter.h"

class RegistryValue;

class RegistryKey {
 public:
  // Query, set, create subkey, enumerate subkeys, notify and delete.
  static constexpr win::REGSAM kFullAccess = 0x1001F;

  // A held HKEY; `open` when this holder must close it.
  class KeyHandle : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
   public:
    explicit KeyHandle(win::HKEY key = nullptr, bool open = false) : key(key), open(open) {}
    KeyHandle(const KeyHandle& other)
        : ReferenceCounter(other), key(other.key), open(other.open), path(other.path) {}
    ~KeyHandle() override;

    win::HKEY key;
    bool open;
    // The key's full path ("HKEY_CURRENT_USER\Software\X"); empty when the key was handed in
    // as a handle and its name is not known.
    std::string path;
  };

  class SubKeyIterator;
  class ValueIterator;

  // A predefined key counts as open; any other non-null key is reopened with `access`.
  explicit RegistryKey(win::HKEY key, win::REGSAM access = kFullAccess);
  // A subkey (one or more components) of `parent`; opened when asked.
  RegistryKey(const RegistryKey& parent, const std::string& name);
  // A key named by a registry path ("HKLM\Software\X"); an unknown root never opens.
  explicit RegistryKey(const std::string& path);
  RegistryKey(const RegistryKey& other);
  RegistryKey& operator=(const RegistryKey& other);
  virtual ~RegistryKey() = default;

  void Assign(const RegistryKey& other);

  bool IsOpen() const { return own_->key != nullptr; }
  win::HKEY GetKey() const { return own_->key; }
  const std::string& GetName() const { return name_; }
  win::LONG GetLastError() const { return last_error_; }

  bool Exists();
  bool Open(win::REGSAM access);
  void Close();
  bool Create(win::DWORD options = 0, win::REGSAM access = kFullAccess);
  // Copies this key with all its values and subkeys under `new_parent`, then deletes it. A key
  // that could not be copied whole is kept and the answer is false. A new parent that is this key
  // or lies below it is refused (ERROR_INVALID_PARAMETER) before anything is copied.
  bool MoveTo(RegistryKey& new_parent);
  // Deletes a subkey; on Windows NT its subkeys first.
  bool DeleteSubKey(const std::string& name);

  win::DWORD GetSubKeyCount();
  win::DWORD GetValueCount();
  SubKeyIterator BeginSubKeys() const;
  SubKeyIterator EndSubKeys() const;
  ValueIterator BeginValues() const;
  ValueIterator EndValues() const;
  // An iterator standing on the named value, or the end iterator.
  ValueIterator FindValue(const std::string& name);
  bool SetValue(const RegistryValue& value);
  bool DeleteValue(const std::string& name);

  // Hive files are named by Windows paths. No privilege is enabled here.
  bool LoadHive(const std::string& file);
  bool SaveHive(const std::string& file);
  bool UnloadHive();

  bool operator==(const RegistryKey& other) const;
  bool operator!=(const RegistryKey& other) const { return !(*this == other); }

 private:
  friend class RegistryKeyIteratorBase;

  // The key names are opened under: the parent's, or this key's own when the parent has none.
  win::HKEY BaseKey() const;
  // Opens or creates the own handle as `opened`, noting the key's full path.
  void Hold(win::HKEY opened);
  bool Record(win::LONG result);
  bool CopyInto(RegistryKey& target, int depth);

  ReferenceCounterPtr<KeyHandle> parent_;
  ReferenceCounterPtr<KeyHandle> own_;
  std::string name_;
  win::LONG last_error_ = 0;
};

#endif  // SHARED_PATHS_REGISTRY_KEY_H_
