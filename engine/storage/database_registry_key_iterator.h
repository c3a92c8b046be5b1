// Walks the subkeys or the values of a DatabaseRegistryKey over the names read when the iterator
// is made. A name that cannot be read is left out of the walk rather than standing in as the
// empty name, which would read the key's default value in its place.
#ifndef ENGINE_STORAGE_DATABASE_REGISTRY_KEY_ITERATOR_H_
#define ENGINE_STORAGE_DATABASE_REGISTRY_KEY_ITERATOR_H_

#include <optional>
#include <string>
#include <vector>

#include "engine/storage/database_registry_key.h"
#include "shared/paths/registry_value.h"

class DatabaseRegistryKeyIteratorBase {
 public:
  bool AtEnd() const { return index_ >= static_cast<int>(names_.size()); }
  int GetCount() const { return static_cast<int>(names_.size()); }
  // The name at the current position; empty outside the list.
  std::string GetCurrentName() const;
  const DatabaseRegistryKey& GetKey() const { return key_; }

 protected:
  DatabaseRegistryKeyIteratorBase(const DatabaseRegistryKey& key, bool values, bool at_end);

  bool SamePosition(const DatabaseRegistryKeyIteratorBase& other) const;

  DatabaseRegistryKey key_;
  int index_ = 0;
  win::DWORD longest_name_ = 0;
  win::DWORD longest_data_ = 0;
  std::vector<std::string> names_;
};

class DatabaseRegistryKey::SubKeyIterator : public DatabaseRegistryKeyIteratorBase {
 public:
  SubKeyIterator(const DatabaseRegistryKey& key, bool at_end)
      : DatabaseRegistryKeyIteratorBase(key, false, at_end) {}

  SubKeyIterator& operator++();
  // The current subkey, not yet opened, reading by the same route.
  DatabaseRegistryKey& operator*() const { return Current(); }
  DatabaseRegistryKey* operator->() const { return &Current(); }
  bool IsValid() const { return !AtEnd(); }
  bool operator==(const SubKeyIterator& other) const { return SamePosition(other); }
  bool operator!=(const SubKeyIterator& other) const { return !SamePosition(other); }

 private:
  DatabaseRegistryKey& Current() const;

  mutable std::optional<DatabaseRegistryKey> current_;
};

class DatabaseRegistryKey::ValueIterator : public DatabaseRegistryKeyIteratorBase {
 public:
  ValueIterator(const DatabaseRegistryKey& key, bool at_end)
      : DatabaseRegistryKeyIteratorBase(key, true, at_end) {}
  // Stands on the last position, holding a value already read.
  ValueIterator(const DatabaseRegistryKey& key, const RegistryValue& value);

  ValueIterator& operator++();
  // The current value, read on first use; an empty value where it cannot be read.
  const RegistryValue& GetValue() const;
  const RegistryValue& operator*() const { return GetValue(); }
  const RegistryValue* operator->() const { return &GetValue(); }
  // On a value that can be read.
  bool IsValid() const;
  bool operator==(const ValueIterator& other) const { return SamePosition(other); }
  bool operator!=(const ValueIterator& other) const { return !SamePosition(other); }

 private:
  // Reads the current value once; false when it cannot be read.
  bool Read() const;

  mutable std::optional<RegistryValue> current_;
  mutable bool read_ = false;
};

#endif  // ENGINE_STORAGE_DATABASE_REGISTRY_KEY_ITERATOR_H_
