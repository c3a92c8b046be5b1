// Walks the subkeys or the values of a registry key over a snapshot of their names, taken when
// the iterator is made: entries added later are not seen, and deleting the current one does not
// disturb the walk.
#ifndef SHARED_PATHS_REGISTRY_KEY_ITERATOR_H_
#define SHARED_PATHS_REGISTRY_KEY_ITERATOR_H_

#include <optional>
#include <string>
#include <vector>

#include "shared/paths/registry_key.h"
#include "shared/paths/registry_value.h"

class RegistryKeyIteratorBase {
 public:
  bool AtEnd() const { return index_ == static_cast<int>(names_.size()); }
  int GetIndex() const { return index_; }
  int GetCount() const { return static_cast<int>(names_.size()); }
  // The name at the current position; empty outside the list.
  std::string GetCurrentName() const;
  const RegistryKey& GetKey() const { return key_; }

 protected:
  RegistryKeyIteratorBase(const RegistryKey& key, bool values, bool at_end);

  bool InRange() const { return index_ >= 0 && index_ < static_cast<int>(names_.size()); }
  bool SamePosition(const RegistryKeyIteratorBase& other) const;
  win::HKEY OwnKey() const { return key_.GetKey(); }

  RegistryKey key_;
  std::vector<std::string> names_;
  int index_ = 0;
  win::DWORD longest_name_ = 0;
  win::DWORD longest_data_ = 0;
};

class RegistryKey::SubKeyIterator : public RegistryKeyIteratorBase {
 public:
  SubKeyIterator(const RegistryKey& key, bool at_end)
      : RegistryKeyIteratorBase(key, false, at_end) {}

  SubKeyIterator& operator++();
  SubKeyIterator operator++(int);
  SubKeyIterator& operator--();
  SubKeyIterator operator--(int);
  RegistryKey operator*() const { return Current(); }
  RegistryKey* operator->() const { return &Current(); }
  bool IsValid() const { return InRange(); }
  bool operator==(const SubKeyIterator& other) const { return SamePosition(other); }
  bool operator!=(const SubKeyIterator& other) const { return !SamePosition(other); }

 private:
  RegistryKey& Current() const;

  mutable std::optional<RegistryKey> current_;
};

class RegistryKey::ValueIterator : public RegistryKeyIteratorBase {
 public:
  ValueIterator(const RegistryKey& key, bool at_end) : RegistryKeyIteratorBase(key, true, at_end) {}
  // Stands on the last position, holding a value already read.
  ValueIterator(const RegistryKey& key, const RegistryValue& value);

  ValueIterator& operator++();
  ValueIterator operator++(int);
  ValueIterator& operator--();
  ValueIterator operator--(int);
  // An empty value where the current one cannot be read.
  RegistryValue operator*() const { return Current(); }
  RegistryValue* operator->() const { return &Current(); }
  bool IsValid() const;
  bool operator==(const ValueIterator& other) const { return SamePosition(other); }
  bool operator!=(const ValueIterator& other) const { return !SamePosition(other); }

 private:
  RegistryValue& Current() const;
  void Drop();

  mutable std::optional<RegistryValue> current_;
  mutable bool readable_ = false;
};

#endif  // SHARED_PATHS_REGISTRY_KEY_ITERATOR_H_
